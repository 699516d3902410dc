#include "backend/keep_free_methods.h"

#include <gtest/gtest.h>

#include "backend/backend_test_support.h"

namespace ZOQ::Compiler {
namespace {

// Whether a call of `m` on a handle of class A may go without holding the object.
bool keep_free(const std::string& classes) {
    const IndexedScript script = index_script(classes + "\nvoid main() {}\n");
    return find_keep_free_methods(script.index).contains("A", "m");
}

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
    EXPECT_FALSE(found.contains("dictionary", "m"));
}

} // namespace
} // namespace ZOQ::Compiler
