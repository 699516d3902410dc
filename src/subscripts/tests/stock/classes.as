// Classes: inheritance, virtual and interface calls, properties, operators, copies.
interface Shape { double area(); string name(); }
class Base : Shape {
    double w = 2;
    Base() { print("Base()"); }
    ~Base() { print("~Base " + name()); }
    double area() { return w * w; }
    string name() { return "base"; }
    int get_sides() property { return 4; }
}
class Derived : Base {
    double h;
    Derived(double h) { super(); this.h = h; }
    double area() override { return w * h; }
    string name() override { return "derived"; }
    Derived@ opAdd(const Derived &in other) const { return Derived(h + other.h); }
}
class Point { int x; int y; Point() {} Point(int x, int y) { this.x = x; this.y = y; } }
void main() {
    array<Shape@> shapes = { Base(), Derived(3) };
    for (uint i = 0; i < shapes.length(); i++)
        print(shapes[i].name() + " " + shapes[i].area());
    Derived a(1), b(2);
    Derived@ c = a + b;
    print("sum " + c.h + " sides " + c.sides);
    Point p(3, 4);
    Point q = p;
    q.x = 9;
    print("copy " + p.x + " " + q.x);
    array<Point> points(3);
    points[1].y = 5;
    print("points " + points[1].y + " " + points.length());
}
