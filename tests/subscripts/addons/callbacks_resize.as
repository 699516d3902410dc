// Comparison callbacks that change the array being searched or sorted.
class Item {
  int v;
  Item(int v) { this.v = v; }
  int opCmp(const Item@ other) const { shrink(); return v - other.v; }
  bool opEquals(const Item@ other) const { shrink(); return v == other.v; }
}
Item@[] items;
int[] values;
string[] words;
void shrink() {
  if (items.length() > 1) items.resize(1);
  if (values.length() > 1) values.resize(1);
}
bool clearing_less(const string &in a, const string &in b) {
  words.resize(0);
  return a.length() > 0 && a < b;
}
bool less(const int &in a, const int &in b) { shrink(); return a < b; }
bool growing_less(const Item@ &in a, const Item@ &in b) {
  for (int i = 0; i < 64; ++i) items.insert_last(Item(i));
  items.resize(2);
  return a.v < b.v;
}
void fill() {
  items.resize(0);
  for (int i = 0; i < 40; ++i) items.insert_last(Item(40 - i));
}
void main() {
  fill();
  items.sort_ascending();
  println(items.length());
  fill();
  int found = items.find(Item(1));
  println(found, items.length());
  values = {5, 4, 3, 2, 1, 0, 9, 8};
  values.sort(less);
  println(values.length());
  items = {Item(2), Item(1)};
  items.sort(growing_less);
  println(items.length(), items[0].v);
  fill();
  Item@[] copy = items;
  bool same = copy == items;
  println(same, items.length());
  words = {'a long word that lives on the heap', 'another long word on the heap', 'c'};
  words.sort(clearing_less);
  println(words.length());
}
