enum E { A = 1, B = 1, C = 2 }
class S { }
void main() {
  print(1, "a", 2.5, true); println();
  print(); println();
  println(1e20, 1.0 / 3.0, 1234567.0, int8(-3), uint8(200));
  S@ s = null;
  println(@s);
  int[] a = {1, 2, 3}; int[] e; string[] names = {"x", "y"};
  println(a, e, names);
  int[][][] deep = {{{1}}};
  println(deep);
  println(E(5), A, C);
  println("%1 and %0".format("a", "b"), "%16".format("first"), "[%5]".format("a", "b"), "100%", "%x".format(1), "%%0".format(7));
  string[] two = {"p", "q"}; string[] none;
  println("%2".format(two), "%0 %1".format(none));
  printf("to the error stream %0\n", 1);
  println(string(1, "two", 3.5));
  println(format_int(255, "h"), "[" + format_int(255, "H", 4) + "]", format_int(255, "hH"), format_int(-5, "0", 4), format_int(5, "+"), "[" + format_int(5, "l", 3) + "]", format_int(-1, "h"));
  println(format_float(3.14159, "", 0, 2), format_float(1234.5, "e", 0, 2), format_float(2.0, "0", 6, 1), format_float(2.5), format_float(1e300).length());
  println(format_uint(18446744073709551615), format_uint(255, "H"), format_float(1.5, "E", 0, 1), format_float(2, "+ ", 0, 0), format_int(3, " "));
  try { format_int(1, "", 2147483648); } catch { println(get_exception_info()); }
  try { format_float(1, "", 0, 2147483648); } catch { println(get_exception_info()); }
  uint count = 0;
  println(parse_int("-12abc", 10, count), count); println(parse_int("ff", 16, count), count);
  println(parse_int("0x1F", 16, count), count); println(parse_int("12", 8, count), count);
  println(parse_int(" 1", 10, count), count); println(parse_int("-", 10, count), count);
  println(parse_int("9223372036854775808"), parseUInt("-5", 10, count), count);
  println(parseUInt("18446744073709551615"), parseUInt("18446744073709551616"));
  array<string>@ parts = "a,,b".split(",");
  println(parts, "a,,b".split(",", true, true), "a,b,".split(","), ",a".split(",", true, true), "a, b,c".split(", "));
  println("a, b,c".split(", ", false), "a,,,b".split(",;", false), "a,,,b".split(",;", false, true));
  println(",".split(","), "".split(","), "".split(",", true, true).length(), "abc".split(""), "ab".split("abc"));
  string[] abc = {"a", "b", "c"};
  println(join(abc, "-"), join(abc, "-", 1), join(abc, "-", 1, 1), join(abc, "-", 0, 5), "[" + join(abc, "-", 3) + "]", "[" + join(abc, "-", 0, -2) + "]", join(abc, "-", 1, 2147483647));
  string h = "hello";
  println(h.slice(1, 3), h.slice(-3), h.slice(0, -1), h.slice(), "[" + h.slice(2, 2) + "]", h.slice(1, 100), "[" + h.slice(5) + h.slice(-10) + h.slice(0, -10) + "]");
  println(h.replace_range(1, 3, "EY"), h.replace_range(3, 100, "p!"), h.replace_range(5, 1, "x"), h.replace_range(1, 0, "x"));
  println("aaa".replace("a", "aa"), "aaa".replace("a", "aa", false), "abcabc".replace("b", "x", true, 2), "abcabc".replace("b", "x", true, 7));
  println("aaaa".count("aa"), "banana".count("a", 2), "banana".count("a", 7), "ab" * 3, "[" + ("ab" * 0) + "]", "abc".reverse_bytes());
}
