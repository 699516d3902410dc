class Base { }
class Derived : Base { }
class Other { }
void main() {
  any a(5);
  int64 i = 0; double d = 0;
  println(a.retrieve(i));
  int64 seven = 7; any b(seven); println(b.retrieve(d), d);
  any c(2.9); c.retrieve(i); print(i, ""); any n(-2.9); n.retrieve(i); println(i);
  Derived@ der = Derived();
  any h(@der);
  Base@ base; println(h.retrieve(@base), base is der);
  Other@ other; println(h.retrieve(@other), other is null);
  const Base@ cb = der; any ca(@cb);
  Base@ nb; const Base@ cb2; println(ca.retrieve(@nb), ca.retrieve(@cb2));
  any e; println(e.retrieve(i), e.retrieve(d));
  grid<int> g(3, 2);
  g[2, 1] = 5;
  println(g.width(), g.height(), g[2, 1]);
  try { g[3, 0] = 1; } catch { println(get_exception_info()); }
  try { g[0, 2] = 1; } catch { println(get_exception_info()); }
  grid<int8> huge;
  try { huge.resize(65536, 65536); } catch { println(get_exception_info()); }
  grid<int> r = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
  r.resize(2, 4);
  println(r.width(), r.height(), r[0, 0], r[1, 2], r[0, 3]);
  grid<int> t;
  try { t[0, 0]; } catch { println(get_exception_info()); }
  weakref<Base> w(Base());
  println(w.get() is null);
  Base@ alive = Base();
  weakref<Base> w2(alive);
  const_weakref<Base> cw;
  @cw = w2;
  println(w2.get() is alive, cw == w2);
  @alive = null;
  println(w2.get() is null);
  ref rr; @rr = der;
  Base@ rb = cast<Base>(rr);
  Other@ ro = cast<Other>(rr);
  println(rb is der, ro is null);
  ref empty;
  println(cast<Base>(empty) is null);
  ref inner(rr);
  ref outer; @outer = inner;
  println(outer == rr);
  more();
}
void more() {
  int five = 5;
  any a; a.store(five);
  int64 i = 0; int back = 0;
  println(a.retrieve(i), a.retrieve(back), back);
  Base@ b = Base();
  weakref<Base> first(b);
  weakref<Base> second(b);
  @b = null;
  println(first.get() is null, first == second);
  any original(@b);
  Base@ object = Base();
  any held(@object);
  any copy = held;
  Base@ got; copy.retrieve(@got);
  println(got is object);
}
