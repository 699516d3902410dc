// foreach loops (the stock engine runs foreach.stock.as, the same loops
// written with for): values, several variables, break, continue, nesting,
// handles and an exception out of the body.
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
// The throwing loop stands on the same line as in foreach.stock.as, so that
// both engines report the exception at the same line.
//
//
void main() {
    Bag bag;
    bag.items = { Item("x"), Item("y"), Item("z") };
    foreach (Item@ item, uint i : bag) print(i + ":" + item.name);
    int total = 0;
    foreach (auto v : Range(6)) { if (v == 3) continue; if (v > 10) break; total += v; }
    print("total " + total);
    foreach (int a : Range(2)) foreach (auto b : Range(2)) print("pair " + a + " " + b);
    foreach (auto item, auto i : bag) if (i == 1) throw("stop at " + item.name);
}
