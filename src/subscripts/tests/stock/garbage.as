// Garbage collection: cycles (the collector's counts show their destruction,
// in an order that depends on addresses) and ordinary destructors.
int destroyed = 0;
class Cycle { Cycle@ other; Cycle() {} ~Cycle() { destroyed++; } }
class Plain { string name; Plain(string n) { name = n; } ~Plain() { print("~" + name); } }
void make() {
    Cycle a, b;
    @a.other = b;
    @b.other = a;
}
void main() {
    for (int i = 0; i < 3; i++) make();
    array<Plain@> kept = { Plain("kept") };
    print("made, destroyed " + destroyed);
}
