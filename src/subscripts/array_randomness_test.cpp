// random() and shuffle() on arrays with generators written in script.
#include "script_test_host.h"

namespace {

// Recording notes each upper bound it is asked for and answers with min, or with its prepared
// answers if it has some. Plain answers with max, Throwing raises an exception, and Nothing has no
// range method.
const std::string generators = R"(
class Recording : random_generator {
    array<int> bounds;
    array<int> answers;
    uint next() { return 0; }
    float nextf() { return 0; }
    int range(int min, int max) { bounds.insert_last(max); return answers.length() > 0 ? answers[bounds.length() - 1] : min; }
    bool next_bool(int percent = 50) { return false; }
    string next_character(const string &in min, const string &in max) { return min; }
}
class Plain { int range(int min, int max) { return max; } }
class Throwing { int range(int, int) { throw('generator broke'); return 0; } }
class Nothing {}
string joined(const array<int> &in a) { string s; for (uint i = 0; i < a.length(); i++) s += (i > 0 ? ',' : '') + a[i]; return s; }
)";

// attempt(array, generator, pick) for each generator class: random or shuffle,
// then the exception text and the array's length.
std::string attempts() {
    std::string text;
    // One overload per class passes the generator with its own type, so that Nothing reaches the
    // lookup at run time. Adding the length shows whether a failed shuffle left its scratch slot
    // behind.
    for (const char* type : {"Recording", "Plain", "Throwing", "Nothing"})
        text += std::string("string attempt(array<int>@ a, ") + type + R"(@ generator, bool pick) {
            string r;
            try {
                if (pick) { int v = a.random(generator); r = v; }
                else { a.shuffle(generator); r = joined(a); }
            } catch { r = get_exception_info() + ' ' + a.length(); }
            return r;
        })";
    // Two elements are needed here, as a shorter array would be left alone without asking for a
    // generator.
    return text + R"(
        string without_generator() {
            try { array<int> b = {1, 2}; b.shuffle(); } catch { return get_exception_info(); }
            return 'shuffled';
        })";
}

// With answers of 0 the shuffle asks for the bounds 4, 3, 2 and 1 and moves the front element back
// each time: 1,2,3,4,5 becomes 5,2,3,4,1, then 4,2,3,5,1, then 3,2,4,5,1 and at last 2,3,4,5,1.
// Plain swaps each element with itself, so abc stays, and its pick from 7, 8 is the last one.
TEST(ArrayRandomness, ShufflesAndPicksThroughTheGenerator) {
    // The single-element array shows that shuffle asks nothing while random still asks with bound
    // 0. The answers 1 and -1 fail on the second step, after one swap, and the length must be back
    // at 3.
    EXPECT_EQ(run(generators + attempts() + R"(
        string run() {
            Recording g;
            array<int> a = {1, 2, 3, 4, 5};
            a.shuffle(g);
            string r = joined(g.bounds) + ' ' + joined(a) + '|';
            Recording one;
            array<int> single = {9};
            single.shuffle(one);
            r += one.bounds.length() + ' ' + single.random(one) + ' ' + joined(one.bounds) + '|';
            array<string> words = {'a', 'b', 'c'};
            Plain p;
            words.shuffle(@p);
            array<int> pair = {7, 8};
            r += words[0] + words[1] + words[2] + ' ' + pair.random(p) + '|';
            Recording minus;
            minus.answers = {1, -1};
            r += attempt(array<int> = {1, 2, 3}, minus, false) + '|';
            Recording past;
            past.answers = {5};
            r += attempt(array<int> = {1, 2}, past, true) + '|';
            r += attempt(array<int> = {}, p, true) + '|' + attempt(array<int> = {1, 2}, Nothing(), false) + '|';
            Throwing t;
            r += attempt(array<int> = {1, 2, 3}, t, false) + '|';
            return r + without_generator();
        })"),
              "4,3,2,1 2,3,4,5,1|0 9 0|abc 8|random generator returned an index out of range 3|Index out of bounds 2|"
              "Cannot get random element from empty array 0|the random generator has no int range(int, int) method 2|"
              "generator broke 3|the default random generator is unavailable");
}

} // namespace
