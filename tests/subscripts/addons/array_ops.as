class C {
  int v;
  C(int v) { this.v = v; }
  int opCmp(const C@ other) const { return v - other.v; }
}
class Plain { }
bool greater(const int &in a, const int &in b) { return a > b; }
void main() {
  int[] a = {1, 2, 3};
  println(a[-1], a[-3], a.back(), a.length(), a.size());
  try { int x = a[-4]; } catch { println(get_exception_info()); }
  try { int x = a[3]; } catch { println(get_exception_info()); }
  int[] empty;
  try { empty.pop_back(); } catch { println("pop_back: " + get_exception_info()); }
  empty.remove_range(5, 0);
  int[] b = {1, 2, 3};
  b.remove_range(0, 100);
  println(b.length());
  b = {1, 2, 3};
  try { b.remove_range(4, 1); } catch { println("remove_range: " + get_exception_info()); }
  b.insert_at(3, 4);
  try { b.insert_at(5, 9); } catch { println("insert_at: " + get_exception_info()); }
  println(b);
  int8[] big;
  try { big.resize(2147483648); } catch { println(get_exception_info()); }
  int[] self = {1, 2, 3};
  self.insert_at(1, self);
  println(self);
  C@[] handles = {C(3), null, C(1)};
  handles.sort_ascending();
  println(handles[0] is null, handles[1].v, handles[2].v);
  handles.sort_descending();
  println(handles[0].v, handles[1].v, handles[2] is null);
  Plain@[] plain = {Plain()};
  try { plain.sort_ascending(0, 1); } catch { println(get_exception_info()); }
  try { plain.find(plain[0]); } catch { println(get_exception_info()); }
  println(plain.find_by_ref(plain[0]));
  int[] s = {3, 1, 2};
  s.sort(greater);
  println(s);
  s = {1, 3, 2, 5};
  s.sort(greater, 1);
  println(s);
  try { s.sort(greater, 5, 2); } catch { println("sort: " + get_exception_info()); }
  try { s.sort_ascending(2, 5); } catch { println("sort_ascending: " + get_exception_info()); }
  float[] f = {0.0f, 1.0f};
  println(f.find(-0.0f), f.find(5, 1.0f));
  int[] e1; int[] e2; float[] e3;
  println(e1 == e2, a == b);
  for (int64 it = a.opForBegin(); !a.opForEnd(it); it = a.opForNext(it)) print(a.opForValue1(it), a.opForValue0(it), "");
  println();
  int[] filled(3, 7);
  int[] sized(2);
  println(filled, sized);
  a.reverse();
  println(a);
}
