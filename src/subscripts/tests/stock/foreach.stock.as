// The loops of foreach.as written with for, for the stock engine.
class Item { string name; Item(string n) { name = n; } ~Item() { print("~" + name); } }
class Bag {
    array<Item@> items;
    uint opForBegin() const { return 0; }
    bool opForEnd(uint i) const { return i >= items.length(); }
    uint opForNext(uint i) const { return i + 1; }
    Item@ opForValue0(uint i) const { return items[i]; }
    uint opForValue1(uint i) const { return i; }
}
class Range {
    int n;
    Range(int n) { this.n = n; }
    int opForBegin() { return 0; }
    bool opForEnd(int i) { return i >= n; }
    int opForNext(int i) { return i + 1; }
    int opForValue(int i) { return i * 3; }
}
void main() {
    Bag bag;
    bag.items = { Item("x"), Item("y"), Item("z") };
    { Bag@ c = bag; for (auto it = c.opForBegin(); !c.opForEnd(it); it = c.opForNext(it)) {
        Item@ item = c.opForValue0(it); uint i = c.opForValue1(it); print(i + ":" + item.name); } }
    int total = 0;
    { Range@ c = Range(6); for (auto it = c.opForBegin(); !c.opForEnd(it); it = c.opForNext(it)) {
        auto v = c.opForValue(it); if (v == 3) continue; if (v > 10) break; total += v; } }
    print("total " + total);
    { Range@ c = Range(2); for (auto it = c.opForBegin(); !c.opForEnd(it); it = c.opForNext(it)) {
        int a = c.opForValue(it);
        { Range@ d = Range(2); for (auto jt = d.opForBegin(); !d.opForEnd(jt); jt = d.opForNext(jt)) {
            auto b = d.opForValue(jt); print("pair " + a + " " + b); } } } }
    { Bag@ c = bag; for (auto it = c.opForBegin(); !c.opForEnd(it); it = c.opForNext(it)) {
        auto item = c.opForValue0(it); auto i = c.opForValue1(it); if (i == 1) throw("stop at " + item.name); } }
}
