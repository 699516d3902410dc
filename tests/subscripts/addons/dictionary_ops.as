enum E { A = 1, B = 1, Z = 2 }
void main() {
  dictionary d = {{"a", 1}, {"b", 2.5f}, {"c", int8(-1)}, {"d", true}};
  int64 i; double x; bool ok;
  ok = d.get("c", i); println(ok, i);
  ok = d.get("b", x); println(ok, x);
  dictionary k;
  int v4 = 4;
  k.set("k", v4);
  ok = k.get("k", i); println(ok, i);
  int out4 = 0; ok = k.get("k", out4); println(ok, out4);
  k.set("f", 2.9);
  println(k.get("f", i), i);
  k.set("g", -2.9); k.get("g", i); println(i);
  k["empty"];
  bool flag = true; println(k.get("empty", flag), flag, k.get("empty", i), i, k.get("empty", x), x);
  println(k.exists("empty"), k.size());
  const dictionary@ ck = k;
  try { ck["missing"]; } catch { println(get_exception_info()); }
  println(k.delete("nothing"), k.size());
  dictionary src = {{"x", 1}, {"y", 2}, {"z", 3}};
  dictionary dst = {{"1", 1}, {"2", 1}, {"3", 1}, {"4", 1}, {"5", 1}};
  dst = src;
  println(dst.size(), dst.exists("x"), dst.exists("1"));
  dst = dst;
  println(dst.size());
  dictionary one = {{"a", 1}};
  println(one);
  dictionary nested = {{"n", one}};
  println(nested);
  dictionary none;
  println(none);
  println(none.get_keys().length());
  dictionary walk = {{"p", 1}, {"q", 2}, {"r", 3}};
  int passes = 0;
  for (dictionaryIter@ it = walk.opForBegin(); !walk.opForEnd(it); @it = walk.opForNext(it)) {
    walk.delete(walk.opForValue1(it));
    ++passes;
  }
  println(passes, walk.size());
  walk = {{"p", 1}, {"q", 2}, {"r", 3}};
  passes = 0;
  for (dictionaryIter@ it = walk.opForBegin(); !walk.opForEnd(it); @it = walk.opForNext(it)) {
    walk[walk.opForValue1(it)] = 10;
    ++passes;
  }
  println(passes);
  dictionaryIter@ stale = walk.opForBegin();
  walk.set("s", 1); walk.delete("s");
  println(walk.opForEnd(stale));
  cycles();
}
class Holder { dictionary@ d; }
void cycles() {
  dictionary@ self = dictionary();
  self.set("self", @self);
  dictionaryValue v = 1;
  self.set("value", v);
  Holder h; @h.d = self;
  self.set("holder", @h);
}
