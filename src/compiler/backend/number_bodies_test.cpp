/*
 * Runs both searches on short scripts and compares the outcome with tables of script and expected
 * result. Each script gets an empty main appended on a line of its own, so the line numbers of the
 * code under test do not shift. The recursions found point into the indexed script, which is why
 * it is kept in a local variable for as long as they are read.
 */
#include "backend/number_bodies.h"

#include <gtest/gtest.h>

#include "backend/backend_test_support.h"
#include "frontend/declared_names.h"

namespace ZOQ::Compiler {
namespace {

// Whether a call of `m` on a handle of class A may go without holding the object.
bool keep_free(const std::string& classes) {
    // Only A's `m` is asked about; other classes in a script matter through sharing that method
    // name.
    const IndexedScript script = index_script(classes + "\nvoid main() {}\n");
    return find_keep_free_methods(script.index).contains("A", "m");
}

// The refusals are deliberately broad. Calling `f()` fails even though f is empty, because callees
// are not looked into. A handle parameter fails even when unused, and the overload `m(int)` that
// calls print spoils `m()` as well.
TEST(KeepFreeMethods, OnlyMethodsThatWorkOnNumbersAlone) {
    const std::pair<const char*, bool> cases[] = {
        {"class A { double x, v; void m() { x += v; if (x < 0 || x > 100) v = -v; } }", true},
        {"class A { int n; int m(int k) { int s = 0; for (int i = 0; i < k; i++) s += i * n; return s; } }", true},
        {"class A { A@ next; void m() { @next = null; } }", false},
        {"class A { A@ next; void m() { A@ other = next; } }", false},
        {"class A { int n; void m() { f(); } }\nvoid f() {}", false},
        {"class A { int n; void m() { n = g(); } }\nint g() { return 1; }", false},
        {"class A { string s; void m() { s = \"\"; } }", false},
        {"class A { int n; void m(A@ other) { n++; } }", false},
        {"class A { int n; A@ m() { return this; } }", false},
        {"class A { int n; void m() { n++; } void m(int k) { n = k; print(k); } }", false},
        // An override may drop a handle where the method it overrides does not.
        {"class A { int n; void m() { n++; } }\nclass B : A { A@ kept; void m() override { @kept = null; } }", false},
        {"interface I { void m(); }\nclass A : I { int n; void m() { n++; } }", true},
        {"class A { int n; void m() { n++; } }\nclass B { A@ a; void m() { @a = null; } }", false},
        // A method inherited, or a funcdef field of the name, is not one of A's.
        {"class B { int n; void m() { n++; } }\nclass A : B {}", false},
        {"funcdef void F();\nclass B { int n; void m() { n++; } }\nclass A { F@ m; }", false},
    };
    for (const auto& [script, expected] : cases) EXPECT_EQ(keep_free(script), expected) << script;
}

TEST(KeepFreeMethods, OnlyTheClassesThatDeclareThem) {
    const IndexedScript script = index_script("class A { int n; void m() { n++; } }\nvoid main() {}\n");
    const KeepFreeMethods found = find_keep_free_methods(script.index);
    EXPECT_TRUE(found.contains("A", "m"));
    // The name `m` qualifies, yet a type that declares no such method in the script must not be
    // reported.
    EXPECT_FALSE(found.contains("dictionary", "m"));
}

} // namespace
} // namespace ZOQ::Compiler

namespace ZOQ::Compiler {
namespace {

// The tail calls of `f` when it is a numeric recursion, or -1.
int numeric_recursion_tails(const std::string& functions) {
    // A result of 0 differs from -1: the function is a recursion, but no call of itself comes
    // last.
    const IndexedScript script = index_script(functions + "\nvoid main() {}\n");
    const NumericRecursions found = find_numeric_recursions(script.index, declared_names(script.analysed.program));
    for (const auto& [function, recursion] : found)
        if (function->name == "f") return int(recursion.tail_calls.size());
    return -1;
}

// The numbers count tail calls, not calls: the first case has two calls but only the right operand
// of `+` runs last, giving 1. `x * f(x, n - 1)` gives 1 while `f(n - 1) * 2` gives 0, since only
// the side differs. The -1 cases each break one condition, such as a second function named f, a
// call of another function, a default argument or a `void` result.
TEST(NumericRecursions, FunctionsOnNumbersThatCallOnlyThemselves) {
    const std::pair<const char*, int> cases[] = {
        {"int f(int n) { return n < 2 ? n : f(n - 1) + f(n - 2); }", 1},
        {"int f(int a, int b) { return b == 0 ? a : f(b, a % b); }", 1},
        {"int g; int f(int n) { g++; if (n == 0) return 0; int k = f(n - 1); return k * 2; }", 0},
        {"int f(int n) { return n == 0 ? 0 : f(n - 1) * 2; }", 0},
        {"double f(double x, int n) { return n == 0 ? 1.0 : x * f(x, n - 1); }", 1},
        {"int f(int n) { return n; }", -1},
        {"int f(int n) { return n == 0 ? 0 : g(n - 1); }\nint g(int n) { return f(n); }", -1},
        {"int f(int n) { string s; return n == 0 ? 0 : f(n - 1); }", -1},
        {"int f(int n) { return n == 0 ? 0 : f(n - 1); }\nint f(double x) { return 0; }", -1},
        {"int f(int n, int k = 1) { return n == 0 ? 0 : f(n - k); }", -1},
        {"int f(int& out n) { n = 0; return 0; }", -1},
        {"void f(int n) { if (n > 0) f(n - 1); }", -1},
        {"class C {} int f(C@ c, int n) { return n == 0 ? 0 : f(c, n - 1); }", -1},
        {"class C { int f(int n) { return n == 0 ? 0 : f(n - 1); } }", -1},
    };
    for (const auto& [script, expected] : cases) EXPECT_EQ(numeric_recursion_tails(script), expected) << script;
}

// The line that every statement of f's body stands on, 0 when they stand on several.
TEST(NumericRecursions, OneLineOfStatements) {
    const std::pair<const char*, int> cases[] = {
        {"int f(int n) { return n < 2 ? n : f(n - 1) + f(n - 2); }", 1},
        {"int f(int n)\n{\n    return n == 0 ? 0 : f(n - 1);\n}", 3},
        {"int f(int n) {\n    if (n == 0) { return 0; } return f(n - 1);\n}", 2},
        {"int f(int n) {\n    if (n == 0)\n        return 0;\n    return f(n - 1);\n}", 0},
        {"int f(int n) {\n    int k = n;\n    for (int i = 0; i < 2; i++)\n        k++;\n    return k == 0 ? 0 : f(k - "
         "3);\n}",
         0},
    };
    for (const auto& [functions, expected] : cases) {
        const IndexedScript script = index_script(std::string(functions) + "\nvoid main() {}\n");
        const NumericRecursions found = find_numeric_recursions(script.index, declared_names(script.analysed.program));
        // Has to be an ASSERT, because the next line dereferences begin(), which an empty map does
        // not allow.
        ASSERT_EQ(found.size(), 1u) << functions;
        EXPECT_EQ(found.begin()->second.line, expected) << functions;
    }
}

// A body's name names nothing of the script and no other body.
TEST(NumericRecursions, BodyNamesStayClearOfScriptNames) {
    // The names are chosen to collide in a chain. The script holds the first two candidates for f,
    // so f needs two extra underscores. The first candidate for `f_` is the script's own function,
    // and its second is the name f has just taken, so it moves on to a third. `g` meets no clash
    // and keeps the plain form.
    const IndexedScript script =
        index_script("int __zoq_recursion_f = 1;\nint __zoq_recursion_f_(int n) { return n; }\n"
                     "int f(int n) { return n == 0 ? 0 : f(n - 1); }\n"
                     "int f_(int n) { return n == 0 ? 0 : f_(n - 1); }\n"
                     "int g(int n) { return n == 0 ? 0 : g(n - 1); }\nvoid main() {}\n");
    // Keyed by function name because the result is ordered by pointer, which gives no dependable
    // order to compare. The function `__zoq_recursion_f_` does not call itself, so it has no
    // entry.
    std::map<std::string, std::string> names;
    for (const auto& [function, recursion] :
         find_numeric_recursions(script.index, declared_names(script.analysed.program)))
        names[function->name] = recursion.body_name;
    EXPECT_EQ(names, (std::map<std::string, std::string>{
                         {"f", "__zoq_recursion_f__"}, {"f_", "__zoq_recursion_f___"}, {"g", "__zoq_recursion_g"}}));
}

} // namespace
} // namespace ZOQ::Compiler
