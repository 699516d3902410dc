void main() {
  println("abc".opCmp("abd"), "ab".opCmp("abc"), "b".opCmp("abc"), "".opCmp(""), "\xe9".opCmp("z"));
  string s = "abc";
  try { string c = s[3]; } catch { println("read 3: " + get_exception_info()); }
  s[1] = "";
  println(s.length(), s[1] == "\x00" ? "zero" : "other");
  s = "abc";
  s[0] = "xyz";
  println(s);
  string r = "ab";
  r.resize(5);
  println(r.length());
  string t = "abc";
  println(t.substr(3) + "|" + t.substr(1, 0) + "|" + t.substr(1) + "|" + t.substr(-2) + "|" + t.substr(-10) + "|" + t.substr(1, 100));
  println(t.find_first("", 3), t.find_first("", 4), t.find_first_of("", 0), t.find_first_not_of("", 1), t.find_first("c", 3));
  string u = "abcb";
  println(u.find_last("b"), u.find_last("b", 2), u.find_last("", -1), u.find_last_of("b", 2), u.find_last_not_of("b"));
  string e = "abc"; e.erase(1); print(e + " ");
  e = "abc"; e.erase(3); print(e + " ");
  e = "abc"; e.erase(0, 2); println(e);
  try { e = "abc"; e.erase(4); } catch { println(get_exception_info()); }
  e = "abc"; e.insert(3, "d"); println(e);
  try { e.insert(5, "x"); } catch { println(get_exception_info()); }
  println("x" + 5, 5 + "x", string(-1), string(4294967295), string(true));
  string f; f = 3.0; println(f, "" + 100.0, "" + 0.1, "" + 1.0 / 3, "" + 1e15, "" + 1e14, "" + 123456789012345678.0, "" + 0.0001, "" + 0.00001, "" + -0.0);
  float fl = 0.1f; string g = "" + fl; println(g, "" + 1.5f);
}
