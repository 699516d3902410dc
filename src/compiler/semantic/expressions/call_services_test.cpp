// The services of the call compiler on their own: owned-value holders,
// lambda targets, and the default-argument pass's positions.
#include <gtest/gtest.h>

#include "frontend/ast.h"
#include "semantic/analysis_state.h"
#include "semantic/discarded_out_argument.h"
#include "semantic/expressions/call_argument_targets.h"
#include "semantic/owned_values.h"
#include "semantic/semantic_test_support.h"

namespace ZOQ::Compiler {
namespace {

// Each row resolves a type's text in the given scope and compares the holder type for an owned
// value of it. A class by value gets the plain holder, a non-const &in parameter the one with the
// extra true argument. An empty text means no holder, as for plain int, const C&in and the handle
// rows. D is declared inside ns, so its row needs that scope to come out as ::ns::D.
TEST(CallServices, OwnedValueHolders) {
    AnalysedScript script = analyse_script("class C {} namespace ns { class D {} } enum E { a }");
    AnalysisStateScope state(&script.model, nullptr);
    const struct {
        const char* type;
        const char* scope;
        const char* holder;
    } cases[] = {
        {"C", "", "::zoq_owned_value<::C>"},
        {"C&in", "", "::zoq_owned_value<::C, true>"},
        {"const C&in", "", ""},
        {"int", "", ""},
        {"int&in", "", "::zoq_owned_value<int, true>"},
        {"E&in", "", "::zoq_owned_value<::E, true>"},
        {"C@", "", ""},
        {"D@[]", "ns", "::zoq_owned_value<::zoq_array<::zoq_handle<::ns::D>>>"},
        {"const C@&in", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(owned_value_type_text(resolve_type_text(c.type), c.scope, script.model), c.holder);
    }
    // Const goes inside the handle, onto the object it refers to, but outside the array. An
    // unknown name is not refused here: it comes back with the global :: prefix.
    EXPECT_EQ(scoped_cpp_type_text(resolve_type_text("const C@"), "", script.model), "::zoq_handle<const ::C>");
    EXPECT_EQ(scoped_cpp_type_text(resolve_type_text("const int[]"), "", script.model), "const ::zoq_array<int>");
    EXPECT_EQ(scoped_cpp_type_text(resolve_type_text("mystery"), "", script.model), "::mystery");
}

TEST(CallServices, LambdaTargetsAgreeAcrossCandidates) {
    const char* declarations = "funcdef void One(int); funcdef void Other(string); funcdef void Two(int, int);\n"
                               "class K { void on(One@ f) {} }\n";
    // Parameters that are no funcdef, and funcdefs with another parameter count, drop out; those
    // left must agree. One and Other each take one parameter, of different types, so no target
    // remains, while Two takes two and leaves One standing.
    const struct {
        const char* functions;
        const char* expected; // the funcdef, or empty for none
    } cases[] = {
        {"void g(One@ f) {}", "One"},
        {"void g(One@ f) {} void g(Other@ f) {}", ""},
        {"void g(One@ f) {} void g(Two@ f) {}", "One"},
        {"void g(One@ f) {} void g(int f) {}", "One"},
        {"void g(int f) {}", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.functions);
        AnalysedScript script = analyse_script(std::string(declarations) + c.functions + "\nvoid f() { g(0); }");
        const CallExpr* call = nullptr;
        for (const auto& [expression, result] : script.model.expression_results)
            if (const auto* found = dynamic_cast<const CallExpr*>(expression)) call = found;
        ASSERT_NE(call, nullptr);
        // The call passes a plain 0, so the target comes from the candidates' parameters. A null
        // target is compared as an empty string.
        const ClassInfo* target = infer_lambda_funcdef(*call, 0, 1, "", script.model);
        EXPECT_EQ(target ? target->name : std::string(), c.expected);
    }
    // A method call looks at every class's methods of that name.
    AnalysedScript script = analyse_script(std::string(declarations) + "void f(K@ k) { k.on(null); }");
    for (const auto& [expression, result] : script.model.expression_results)
        if (const auto* call = dynamic_cast<const CallExpr*>(expression)) {
            const ClassInfo* target = infer_lambda_funcdef(*call, 0, 1, "", script.model);
            EXPECT_EQ(target ? target->name : std::string(), "One");
        }
}

TEST(CallServices, DefaultExpressionDiagnosticsAreSetAside) {
    // The error on the second line of the default keeps its own column.
    AnalysedScript script = analyse_script("void g(int a = 1 +\n   nothing) {}\nvoid f() { g(); }");
    const auto& g = dynamic_cast<const FuncDeclStmt&>(*script.program[0]);
    // The map is keyed by the address of the default's expression node, so the lookup has to use
    // the node in this script's own tree.
    const auto kept = script.model.default_argument_diagnostics.find(g.parameters[0].default_value.get());
    ASSERT_NE(kept, script.model.default_argument_diagnostics.end());
    ASSERT_EQ(kept->second.size(), 1u);
    EXPECT_EQ(kept->second[0].file, "default arg");
    EXPECT_EQ(kept->second[0].line, 2);
    EXPECT_EQ(kept->second[0].column, 4);
}

} // namespace
} // namespace ZOQ::Compiler
