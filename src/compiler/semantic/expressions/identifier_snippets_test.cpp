// The C++ texts the identifier compiler leaves on names, and the enum value
// names that more than one enum declares.
#include <gtest/gtest.h>

#include "frontend/ast.h"
#include "semantic/snippet_tables.h"

namespace ZOQ::Compiler {
namespace {

// The C++ text of the last compiled identifier called `name`.
std::string identifier_text(const char* script, const std::string& name) {
    // The script must analyse without diagnostics, otherwise the text checked below could stem
    // from a failed lookup.
    const AnalysedScript analysed = analyse_script(script);
    EXPECT_EQ(messages(analysed.model), std::vector<std::string>{}) << script;
    const IdentifierExpr* last = nullptr;
    for (const auto& [node, result] : analysed.model.expression_results) {
        const auto* identifier = dynamic_cast<const IdentifierExpr*>(node);
        if (!identifier || identifier->name != name) continue;
        // Compares line and column as a pair, so the latest use in the source wins whatever order
        // the model iterates in. In "int n = 1; n = n + 1;" that is the n on the right.
        if (!last || std::pair(identifier->line, identifier->column) > std::pair(last->line, last->column))
            last = identifier;
    }
    // Empty text and "(not compiled)" are different answers: the first is a name that was compiled
    // but got no C++ text, as n and v expect below.
    return last ? last->texts->cpp_text.str() : "(not compiled)";
}

// Script names that clash with C or C++ ones, such as printf and errno, get a prefixed name.
// Arrays, the mutex and class values are wrapped in zoq_field_value when used as values, but an
// array variable that goes into a handle stays a bare "a", so that the handle shares it instead of
// a copy.
TEST(IdentifierSnippets, CppTexts) {
    const struct {
        const char* script;
        const char* name;
        const char* text;
    } cases[] = {
        {"enum Color { red, green } void f() { Color c = green; }", "green", "::Color::green"},
        {"enum Color { red } void f() { int n = red + 1; }", "red", "::Color::red"},
        {"int twice(int a) { return a * 2; } void f() { int x = twice(1); }", "twice", "::twice"},
        {"int printf(int a) { return a; } void f() { int x = printf(1); }", "printf", "::zoq_function_printf"},
        {"int counter = 0; void f() { counter = 1; }", "counter", "::counter"},
        {"int errno = 0; void f() { errno = 1; }", "errno", "::zoq_global_errno"},
        {"int[] values; void f() { values.insert_last(1); }", "values", "::zoq_field_value(::values)"},
        {"mutex guard; void f() { guard.lock(); }", "guard", "::zoq_field_value(::guard)"},
        {"class C {} void f() { C c; C@ h = @c; }", "c", "::zoq_field_value(c)"},
        {"class C { C@ self() { return this; } }", "this", "(*this)"},
        {"void f() { int[] a; int[]@ h = a; }", "a", "a"},
        {"void f() { int[] a; int[]@ h; @h = a; }", "a", "a"},
        {"int[]@ f() { int[] a; return a; }", "a", "a"},
        {"void f() { int[] a; int[] b = a; }", "a", "::zoq_field_value(a)"},
        {"void f() { int n = 1; n = n + 1; }", "n", ""},
        {"class C { int v; int get() { return v; } }", "v", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        EXPECT_EQ(identifier_text(c.script, c.name), c.text);
    }
}

// "h = v" assigns the object behind a handle; "@h = v", null and
// functions rebind it.
TEST(IdentifierSnippets, AssignmentsThroughHandles) {
    // The flag needs a handle on the left without "@" and an object on the right. Null and the
    // function g rebind, c = d has no handle on the left, and d["k"] is an entry of the
    // dictionary, not a handle variable.
    const struct {
        const char* body;
        bool through_handle;
    } cases[] = {
        {"C@ h; C c; h = c;", true}, {"C@ h; C@ g; h = g;", true}, {"C@ h; C c; @h = c;", false},
        {"C@ h; h = null;", false},  {"C@ h; @h = null;", false},  {"int[]@ a; int[] b; a = b;", true},
        {"F@ f; f = g;", false},     {"C c; C d; c = d;", false},  {"dictionary d; C@ h; d[\"k\"] = h;", false},
    };
    for (const auto& c : cases) {
        const std::string script = std::string("class C {} funcdef void F(); void g() {} void f() { ") + c.body + " }";
        SCOPED_TRACE(script);
        const AnalysedScript analysed = analyse_script(script);
        EXPECT_EQ(messages(analysed.model), std::vector<std::string>{});
        const BinaryExpr* assignment = nullptr;
        // Initialisers are not needed in these bodies, so each has exactly one assign node and the
        // last match is the only one.
        for (const auto& [node, result] : analysed.model.expression_results)
            if (const auto* binary = dynamic_cast<const BinaryExpr*>(node); binary && binary->op == TokenKind::assign)
                assignment = binary;
        ASSERT_NE(assignment, nullptr);
        EXPECT_EQ(assignment->handle_value_assign, c.through_handle);
    }
}

// A value name shared by two enums is an error only while nothing picks the enum: a target of type
// B or a parameter of type A does, and so does the prefix A::, but int does not. green is declared
// once and stays unambiguous.
TEST(IdentifierSnippets, AmbiguousEnumValues) {
    const std::string enums = "enum A { red, green } enum B { red, blue } ";
    const struct {
        const char* body;
        std::vector<std::string> expected;
    } cases[] = {
        {"void f() { int x = red; }", {"1:63: Found multiple matching enum values"}},
        {"void f() { int x = 1; x = red; }", {"1:70: Found multiple matching enum values"}},
        {"void f() { B b = red; }", {}},
        {"void f() { B b; b = red; }", {}},
        {"void g(A a) {} void f() { g(red); }", {}},
        {"void f() { int x = A::red; }", {}},
        {"void f() { int x = green; }", {}},
    };
    for (const auto& c : cases) {
        const std::string script = enums + c.body;
        SCOPED_TRACE(script);
        EXPECT_EQ(messages(analyse_script(script).model), c.expected);
    }
}

} // namespace
} // namespace ZOQ::Compiler
