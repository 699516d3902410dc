// Declaration rules that depend on the declared type: functions assigned to
// funcdef handles, ambiguous enum values, the ref type, brace lists.
#include <gtest/gtest.h>

#include "frontend/ast.h"
#include "semantic/snippet_tables.h"
#include "semantic/statements/initializer_checks.h"

namespace ZOQ::Compiler {
namespace {

// A function converts to the handle when its parameter and return types both agree with the
// funcdef. One fitting overload is enough: the third case adds g(int) to the refused g(string) and
// passes. Errors point at the value, so the second case names column 62, where g stands.
TEST(DeclarationRules, FunctionsForFuncdefHandles) {
    const Snippet cases[] = {
        {"funcdef void CB(int); void g(int a) {} void f() { CB@ c = g; }", {}},
        {"funcdef void CB(int); void g(string a) {} void f() { CB@ c = g; }",
         {"1:62: Can't implicitly convert from '$func@const' to 'CB@&'."}},
        {"funcdef void CB(int); void g(string a) {} void g(int a) {} void f() { CB@ c = g; }", {}},
        {"funcdef int R(); void g() {} void f() { R@ r = g; }",
         {"1:48: Can't implicitly convert from '$func@const' to 'R@&'."}},
    };
    expect_messages(cases);
}

// Analysing the script must leave the first enum's text on red; the three calls that follow then
// show that the text changes only with a report on record and a declared type that is the enum
// itself, not a handle to it.
TEST(DeclarationRules, AmbiguousEnumValuesTakeTheDeclaredType) {
    AnalysedScript analysed = analyse_script("enum A { red, green } enum B { red, blue } void f() { int x = red; }");
    IdentifierExpr* name = nullptr;
    // The script uses a single identifier as an expression, red, so name ends on it whatever order
    // the results come in.
    for (const auto& [node, result] : analysed.model.expression_results)
        if (const auto* found = dynamic_cast<const IdentifierExpr*>(node)) name = const_cast<IdentifierExpr*>(found);
    ASSERT_NE(name, nullptr);
    const SemanticType declared = resolve_type_text("B");
    const std::string first_enum = name->texts->cpp_text; // the identifier's own text names the first enum
    EXPECT_EQ(first_enum, "::A::red");
    // Drops the report the analysis may have left, so that the first call finds none.
    analysed.model.ambiguity_reports.clear();
    settle_enum_value_to_type(name, declared, analysed.model);
    EXPECT_EQ(name->texts->cpp_text, first_enum) << "settles only a reported ambiguity";
    // Planted by hand for both calls below: the B@ call must leave it in place, and the B call
    // uses it up, as the final check on ambiguity_reports confirms.
    analysed.model.ambiguity_reports[name] = {"test.zoq", 1, 62, ""};
    settle_enum_value_to_type(name, resolve_type_text("B@"), analysed.model);
    EXPECT_EQ(name->texts->cpp_text, first_enum) << "handles are left alone";
    settle_enum_value_to_type(name, declared, analysed.model);
    EXPECT_EQ(name->texts->cpp_text, "B::red");
    EXPECT_EQ(name->texts->enum_type_text, "B");
    const ExprResult* result = analysed.model.expression_results.find(name);
    EXPECT_EQ(result->symbol, "red"); // values live in the namespace of their enum
    EXPECT_FALSE(result->ambiguous_enum);
    EXPECT_TRUE(analysed.model.ambiguity_reports.empty());
}

// The error stands at the declared name, column 31, not at the value. The handle form is accepted
// with or without an initializer.
TEST(DeclarationRules, RefValues) {
    const Snippet cases[] = {
        {"class C {} void f(C@ c) { ref r = c; }",
         {"1:31: No appropriate opAssign method found in 'ref' for value assignment"}},
        {"class C {} void f(C@ c) { ref@ r = c; ref@ s; }", {}},
    };
    expect_messages(cases);
}

// Errors stand at the opening brace. The message keeps const and the handle sign, as in 'C@', yet
// ref@ is reported as plain 'ref'. The last case holds the types that do take lists, nested and
// empty ones included.
TEST(DeclarationRules, ListInitializersOfTypesWithoutLists) {
    const Snippet cases[] = {
        {"class C {} void f() { ref@ l = {1, 2, 3}; }", {"1:32: Initialization lists cannot be used with 'ref'"}},
        {"void f() { int x = {1, 2}; }", {"1:20: Initialization lists cannot be used with 'int'"}},
        {"class C {} void f() { C@ c = {1}; }", {"1:30: Initialization lists cannot be used with 'C@'"}},
        {"void f() { any@ a = {1}; }", {"1:21: Initialization lists cannot be used with 'any@'"}},
        {"void f() { const int x = {1}; }", {"1:26: Initialization lists cannot be used with 'const int'"}},
        {"string s = {1};", {"1:12: Initialization lists cannot be used with 'string'"}},
        {"void f() { int[] a = {1, 2}; int[]@ b = {1}; int[][] c = {{1}, {}}; dictionary d = {{\"a\", 1}}; }", {}},
    };
    expect_messages(cases);
}

} // namespace
} // namespace ZOQ::Compiler
