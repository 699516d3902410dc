// Function bodies through the whole analysis: script text in, diagnostics
// (and selected slots) out, one table per behaviour.
#include <gtest/gtest.h>

#include "frontend/ast.h"
#include "registry/compiler_options.h"
#include "semantic/semantic_test_support.h"
#include "semantic/snippet_tables.h"

namespace ZOQ::Compiler {
namespace {

// Each row pairs a one-line script with the exact messages it must give; an empty list means the
// script is accepted. A missing return is reported at the opening brace of the body (column 9 in
// "int f() {}"), a return of the wrong kind at the return keyword.
TEST(BodySnippets, ReturnPaths) {
    // The check goes by the shape of the code, not by the value of a condition: a return inside
    // while (true) does not cover all paths. A switch covers them when it has a default and no
    // case leaves it by break. An empty catch leaves a path open even though the try returns.
    const Snippet cases[] = {
        {"int f(bool b) { if (b) return 1; }", {"1:15: Not all paths return a value"}},
        {"int f(bool b) { if (b) return 1; else return 2; }", {}},
        {"int f() { while (true) { return 1; } }", {"1:9: Not all paths return a value"}},
        {"int f(int x) { switch (x) { case 1: return 1; default: return 2; } }", {}},
        {"int f(int x) { switch (x) { case 1: break; default: return 2; } }", {"1:14: Not all paths return a value"}},
        {"int f(int x) { switch (x) { case 1: return 1; } }", {"1:14: Not all paths return a value"}},
        {"int f() { try { return 1; } catch {} }", {"1:9: Not all paths return a value"}},
        {"int f() {}", {"1:9: Not all paths return a value"}},
        {"void f() {} class C { C() { return; } ~C() { return; } }", {}},
        {"int f() { return; }", {"1:11: Must return a value"}},
        {"void f() { return 1; }", {"1:12: Can't return value when return type is 'void'"}},
        {"int f() { return true; }", {"1:11: No conversion from 'const bool' to 'int' available."}},
        {"int f(bool b) { return b; }", {"1:17: No conversion from 'bool' to 'int' available."}},
    };
    expect_messages(cases);
}

// A returned local int, parameter or literal is no valid reference at all, while a local class
// object has a message of its own. Globals and fields of this pass because they still exist when
// the call has ended.
TEST(BodySnippets, ReturnedReferencesOutliveTheFunction) {
    // In the row with a and g only h() fails: a[i * 2 + j] is an element of an array the object
    // holds itself, whereas g[0][1] goes on through an inner array. The single message stands at
    // column 88, the return in h().
    const Snippet cases[] = {
        {"int& f() { int x = 1; return x; }", {"1:23: Not a valid reference"}},
        {"int& f() { return 1; }", {"1:12: Not a valid reference"}},
        {"int& f(int p) { return p; }", {"1:17: Not a valid reference"}},
        {"class C { int v; } C& f() { C c; return c; }", {"1:34: Can't return reference to local value."}},
        {"int g = 5; int& f() { return g; }", {}},
        {"class C { int v; int& f() { return v; } }", {}},
        // An element of a container held by value in this outlives the call; one reached through a
        // handle or a global may not.
        {"class C { int[] a; int[][] g; int& f(int i, int j) { return a[i * 2 + j]; } int& h() { return g[0][1]; } }",
         {"1:88: Resulting reference cannot be returned. There are deferred arguments that may invalidate it."}},
        {"class I { int[] a; } class C { I inner; int& f(int i) { return inner.a[i]; } }", {}},
    };
    expect_messages(cases);
}

// The section in brackets names the method with its class but without its namespace, int C::get,
// while script_signature keeps the whole path, int n::C::get. Both texts carry the parameter names
// and const.
TEST(BodySnippets, DiagnosticsOfABodyCarryItsSection) {
    AnalysedScript script = analyse_script("namespace n { class C { int get(int a, int b) const { } } }");
    EXPECT_EQ(
        diagnostic_lines(script.model),
        std::vector<std::string>{"1:53: Not all paths return a value [Compiling int C::get(int a, int b) const]"});
    const auto* space = dynamic_cast<const NamespaceDeclStmt*>(script.program[0].get());
    const auto* declared = dynamic_cast<const ClassDeclStmt*>(space->members[0].get());
    const auto* method = dynamic_cast<const FuncDeclStmt*>(declared->members[0].get());
    EXPECT_EQ(method->analysis->script_signature, "int n::C::get(int a, int b) const");
}

// A break needs a loop or a switch around it, a continue needs a loop. In a bare switch continue
// is refused; in a switch within a while it is accepted.
TEST(BodySnippets, BreakContinueAndSwitchRules) {
    // Labels are folded to numbers before they are compared, so 1 meets 0x1 and L = 2 * 3 meets 6.
    // For a uint subject -1 becomes 4294967295 and meets 0xFFFFFFFF. For an int8 subject 300 and
    // 44 stay apart although they are equal modulo 256. The row with K, k and e yields 1, 2, 4, 6,
    // 9 and -1, all different. The second label of a pair carries the message.
    const Snippet cases[] = {
        {"void f() { break; }", {"1:12: Invalid 'break'"}},
        {"void f() { continue; }", {"1:12: Invalid 'continue'"}},
        {"void f(int x) { switch (x) { case 1: break; } }", {}},
        {"void f(int x) { switch (x) { case 1: continue; } }", {"1:38: Invalid 'continue'"}},
        {"void f(int x) { while (x > 0) { switch (x) { case 1: continue; } } }", {}},
        {"void f(int x) { switch (x) { case 1: case 0x1: break; } }", {"1:43: Duplicate switch case"}},
        {"void f(double x) { switch (x) { case 1: break; } }", {"1:28: Switch expressions must be integral numbers"}},
        {"void f(bool x) { switch (x) { default: break; } }", {"1:26: Switch expressions must be integral numbers"}},
        {"enum E { a, b } void f(E e) { switch (e) { case a: break; case b: break; } }", {}},
        // A switch with only a default is not empty; one without cases is.
        {"void f(int x) { switch (x) { default: break; } switch (x) {} }", {"1:48: Empty switch statement"}},
        {"void f(int x) { switch (x) { case 1: { int y = 1; } break; case 2: y = 2; } }",
         {"1:68: No matching symbol 'y'"}},
        {"void f(int x, int y) { switch (y) { case x: break; } }", {"1:42: Case expressions must be constants"}},
        {"const int L = 2 * 3; void f(int y) { switch (y) { case L: break; case 6: break; } }",
         {"1:71: Duplicate switch case"}},
        // Case values are compared as the subject's type holds them (8 and 16 bits as 32).
        {"const uint64 S = 10 * 1e30; void f(int y) { switch (y) { case 0: break; case S: break; } }",
         {"1:78: Duplicate switch case"}},
        {"void f(uint y) { switch (y) { case -1: break; case 0xFFFFFFFF: break; } }", {"1:52: Duplicate switch case"}},
        {"void f(int8 y) { switch (y) { case 300: break; case 44: break; } }", {}},
        // An enum value is an int constant, also inside conversions.
        {"enum E { a, b = 5 } void f(int y) { switch (y) { case int8(double(b)): break; case 5: break; } }",
         {"1:84: Duplicate switch case"}},
        {"enum E { a, b = 5 } void f(int y) { switch (y) { case 5: break; case uint8(b + 0.5) * 1: break; } }",
         {"1:70: Duplicate switch case"}},
        {"enum E { a, b } const int K = 1; void f(int y) { const int k = 2; const E e = b; "
         "switch (y) { case K: case k: case a + 4: case e + 5: case int(b) + 8: case -1: break; } }",
         {}},
        {"void f(int y) { switch (y) { case 'c': break; } }",
         {"1:35: Switch expressions must be integral numbers", "1:17: Empty switch statement"}},
        // The default is the last case; labels after one that is not count for nothing.
        {"void f(int x) { switch (x) { default: break; case 1: break; } }",
         {"1:30: The default case must be the last one", "1:17: Empty switch statement"}},
        {"void f(int x) { switch (x) { case 2: default: break; case 1: break; } }",
         {"1:38: The default case must be the last one"}},
    };
    expect_messages(cases);
}

// Neither string nor int offers opForBegin, but only the message for string puts the type in front
// of the method. A dictionary can be walked with value and key together.
TEST(BodySnippets, ForeachCollections) {
    const Snippet cases[] = {
        {"void f(string s) { foreach (auto c : s) {} }", {"1:20: No matching signatures to 'string::opForBegin()'"}},
        {"void f(int n) { foreach (int c : n) {} }", {"1:17: No matching signatures to 'opForBegin'"}},
        {"void f(int[] a, dictionary d) { foreach (auto v : a) {} foreach (var v, string k : d) {} }", {}},
    };
    expect_messages(cases);
}

// The same script gives nothing without warnings and one message with them. The empty statement
// after return is passed over, so the warning stands at the first f() in column 22, and the second
// f() adds none.
TEST(BodySnippets, UnreachableCodeOnlyWithWarnings) {
    const char* script = "void f() { return; ; f(); f(); }";
    EXPECT_EQ(messages(analyse_script(script).model), std::vector<std::string>{});
    // An if whose branches both return ends the path, so f(b) behind it is unreachable. A while
    // that returns may not run at all, so the code behind it stays reachable.
    const Snippet warned[] = {
        {"void f() { return; ; f(); f(); }", {"1:22: Unreachable code"}},
        {"void f(bool b) { if (b) return; else return; f(b); }", {"1:46: Unreachable code"}},
        {"void f(bool b) { while (b) return; f(b); }", {}},
    };
    expect_messages(warned, 1);
}

// Parameters share the scope of the outermost body block, so int a in the body clashes with the
// parameter a. A nested block has a scope of its own and may use the name again.
TEST(BodySnippets, LocalDeclarations) {
    const Snippet cases[] = {
        {"void f() { int array = 1; }", {"1:16: Illegal variable name 'array'."}},
        {"void f(int a) { int a = 1; }", {"1:21: 'a' is already declared"}},
        {"void f() { int a; int a; }", {"1:23: 'a' is already declared"}},
        {"void f(int a) { { int a = 1; } }", {}},
        {"void f() { Missing m; }", {"1:12: Identifier 'Missing' is not a data type"}},
        {"interface I {} void f() { I i; }", {"1:29: Interface 'I' cannot be instantiated"}},
        {"int g() { return 1; } void f() { int x = g(); }", {}},
    };
    expect_messages(cases);
    // The nested int a that passes above is reported once warnings are on. Reading x warns only as
    // long as nothing was assigned to it before.
    const Snippet warned[] = {
        {"void f(int a) { { int a = 1; } }", {"1:23: Variable 'a' hides another variable of same name in outer scope"}},
        {"void f() { int x; int y = x; }", {"1:27: 'x' is not initialized."}},
        {"void f() { int x; x = 1; int y = x; }", {}},
    };
    expect_messages(warned, 1);
}

TEST(BodySnippets, ForbiddenConversions) {
    // The row with class A expects nine errors in source order, because analysis goes on after
    // each refused conversion. The & in the type names is part of the expected text: the
    // initialised string t shows as 'string', the assigned s as 'string&'. The last row holds
    // accepted counterparts.
    const Snippet cases[] = {
        {"void f() { int x = \"text\"; }", {"1:20: Can't implicitly convert from 'const string' to 'int'."}},
        {"void f(string s) { int x; x = s; }", {"1:31: Can't implicitly convert from 'string' to 'int'."}},
        {"enum E { a } void f() { E e = 1; }", {"1:31: Can't implicitly convert from 'int' to 'E'."}},
        {"enum E { a } void f() { E e = a; float g = 1.5; int i = 2; }", {}},
        {"void f() { int x = null; }", {"1:20: Can't implicitly convert from '<null handle>' to 'int'."}},
        // An object, an any or a funcdef handle becomes a number, bool or string only through a conversion
        // method of its class.
        {"class A {} funcdef int G(); void f(A a, A@ h, dictionary d, any y, G@ g) { int x = a; double r; r = h; "
         "bool b = d; int n = y; uint16[] l = {d}; string s; s = d; string t = y; int z = g; grid<int> q(1, 1); "
         "int w = q; }",
         {"1:84: Can't implicitly convert from 'A&' to 'int'.",
          "1:101: Can't implicitly convert from 'A@&' to 'double'.",
          "1:113: Can't implicitly convert from 'dictionary&' to 'bool'.",
          "1:124: Can't implicitly convert from 'any&' to 'int'.",
          "1:141: Can't implicitly convert from 'dictionary&' to 'uint16&'.",
          "1:159: Can't implicitly convert from 'dictionary&' to 'string&'.",
          "1:173: Can't implicitly convert from 'any&' to 'string'.",
          "1:184: Can't implicitly convert from 'G@&' to 'int'.",
          "1:214: Can't implicitly convert from 'grid<int>&' to 'int'."}},
        {"class N { int opImplConv() const { return 1; } } void k(N n, dictionary@ e, var v) { int x = n; double d = "
         "n; x = int(e[\"a\"]); int[] l = {n}; x = v; }",
         {}},
    };
    expect_messages(cases);
}

// Constant narrowing: the threshold of each target, silent at warnings 0.
TEST(BodySnippets, NarrowingThresholds) {
    struct Case {
        const char* declaration;
        const char* warning; // empty: none
    };
    // 127, 255 and 2147483647 are the largest values of int8, uint8 and int, so each stands beside
    // the next number. 0xFFFFFFFF fits into 32 bits and only changes sign as an int, while
    // 0x1FFFFFFFF needs 33 and is too large. A float has 24 bits of precision: 16777216 is exact,
    // 16777217 is not. The last row converts a variable, so its message speaks of truncation and
    // not of a value.
    const Case cases[] = {
        {"int8 v = 127;", ""},
        {"int8 v = 128;", "Value is too large for data type"},
        {"int8 v = -128;", ""},
        {"int8 v = -129;", "Value is too large for data type"},
        {"uint8 v = 255;", ""},
        {"uint8 v = 256;", "Value is too large for data type"},
        {"uint8 v = -1;", "Implicit conversion changed sign of value"},
        {"int v = 2147483647;", ""},
        {"int v = 2147483648;", "Value is too large for data type"},
        {"uint v = 4294967295;", ""},
        {"uint v = 4294967296;", "Value is too large for data type"},
        {"int v = 0xFFFFFFFF;", "Implicit conversion changed sign of value"},
        {"int v = 0x1FFFFFFFF;", "Value is too large for data type"},
        {"int64 v = 9223372036854775808;", "Implicit conversion changed sign of value"},
        {"uint64 v = 18446744073709551615;", ""},
        {"int v = 3.0;", ""},
        {"int v = 3.5;", "Implicit conversion of value is not exact"},
        {"float v = 16777217;", "Implicit conversion of value is not exact"},
        {"float v = 16777216;", ""},
        {"double v = 1.5; int w = v;", "Float value truncated in implicit conversion to integer"},
    };
    // Running every declaration at both levels shows that these texts are warnings and that none
    // of them remains as an error at level 0.
    for (int32_t level : {0, 1}) {
        WarningLevel warnings(level);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.declaration) + " at warnings " + std::to_string(level));
            const std::vector<std::string> found =
                messages(analyse_script(std::string("void f() { ") + c.declaration + " }").model);
            if (level == 0 || !*c.warning) {
                EXPECT_EQ(found, std::vector<std::string>{});
            } else {
                // ASSERT ends the test when the count is off, because found[0] is read next and an
                // empty list has no such element.
                ASSERT_EQ(found.size(), 1u);
                EXPECT_NE(found[0].find(c.warning), std::string::npos) << found[0];
            }
        }
    }
}

} // namespace
} // namespace ZOQ::Compiler

namespace ZOQ::Compiler {
namespace {

TEST(BodySnippets, ClassBasesAndSignatures) {
    AnalysedScript script = analyse_script("class A { void f(int x) {} void g() {} }\n"
                                           "class B : A { B() {} void f(string s) {} void h() {} }\n"
                                           "void printf() {}\nnamespace n { void printf() {} }");
    const auto* derived = dynamic_cast<const ClassDeclStmt*>(script.program[1].get());
    EXPECT_TRUE(derived->has_script_base);
    EXPECT_EQ(derived->base_class_cpp_name, "::A");
    // Names alone decide here: f(string) counts as a redeclaration of f(int), since in C++ it
    // hides the overload of the base. g and h are each declared in one class only and stay out.
    EXPECT_EQ(derived->redeclared_base_methods, std::vector<std::string>{"f"});
    EXPECT_EQ(derived->base_cpp_names, std::vector<std::string>{"::A"});
    const auto* constructor = dynamic_cast<const FuncDeclStmt*>(derived->members[0].get());
    EXPECT_EQ(constructor->analysis->base_class_cpp_name, "::A");
    EXPECT_EQ(constructor->analysis->constructed_class_cpp_name, "::B");
    const auto* global = dynamic_cast<const FuncDeclStmt*>(script.program[2].get());
    EXPECT_EQ(global->analysis->cpp_name, "zoq_function_printf");
    const auto* space = dynamic_cast<const NamespaceDeclStmt*>(script.program[3].get());
    EXPECT_EQ(dynamic_cast<const FuncDeclStmt*>(space->members[0].get())->analysis->cpp_name, "");
}

} // namespace
} // namespace ZOQ::Compiler

namespace ZOQ::Compiler {
namespace {

// "Class base, base; ..." of every class that takes a base as a virtual C++ base.
void add_virtual_bases(const StatementList& statements, std::string& out) {
    for (const auto& statement : statements) {
        if (const auto* space = dynamic_cast<const NamespaceDeclStmt*>(statement.get()))
            add_virtual_bases(space->members, out);
        const auto* declared = dynamic_cast<const ClassDeclStmt*>(statement.get());
        if (!declared || declared->virtual_base_cpp_names.empty()) continue;
        // The separator goes in front of every entry but the first. The string is shared with the
        // recursion, so this also holds for classes inside a namespace.
        out += (out.empty() ? "" : "; ") + declared->name;
        for (const std::string& base : declared->virtual_base_cpp_names) out += " " + base;
    }
}

// C++ merges repeated bases into one object only where they are virtual on each path. The marks
// therefore belong to the classes that list the interface, not to the class where the paths meet.
TEST(BodySnippets, InterfacesThatAClassMeetsTwiceAreVirtualBasesEverywhere) {
    // In the first program E reaches A through D and C and again through B. C and B list A and are
    // marked, D and E are not. In the second, Q lists A too but is no base of P, so it stays
    // plain. In the last two the extra mention is dropped first, which leaves one path and no
    // virtual base.
    const struct {
        const char* program;
        const char* virtual_bases;
    } cases[] = {
        {"interface A {} interface B : A {} class C : A {} class D : C {} class E : D, B {}", "B ::A; C ::A"},
        {"interface A {} interface B1 : A {} interface B2 : A {} class P : B1, B2 {} class Q : A {}", "B1 ::A; B2 ::A"},
        {"interface Z {} interface A : Z {} interface B : Z {} class C : A {} class D : C, B {}", "A ::Z; B ::Z"},
        {"namespace n { interface A {} interface B : A {} class C : A {} } class D : n::C, n::B {}",
         "B ::n::A; C ::n::A"},
        {"interface A {} interface B : A {} mixin class M : B {} class C : A {} class D : C, M {}", "B ::A; C ::A"},
        // An interface listed again, although a base already has it, is taken once through that base.
        {"interface A {} class C : A {} class D : C, A {} class X : A {}", ""},
        {"interface Z {} interface A : Z {} class C : A {} class D : C, Z {} class E : A, Z {}", ""},
    };
    for (const auto& c : cases) {
        AnalysedScript script = analyse_script(c.program);
        EXPECT_EQ(diagnostic_lines(script.model), std::vector<std::string>{}) << c.program;
        std::string found;
        add_virtual_bases(script.program, found);
        EXPECT_EQ(found, c.virtual_bases) << c.program;
    }
}

} // namespace
} // namespace ZOQ::Compiler
