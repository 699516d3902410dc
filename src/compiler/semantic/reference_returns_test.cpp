/*
 * Checks check_return_reference on small parsed functions. Parsing alone leaves no expression
 * results, so record_results writes by hand the ones the check reads, looking identifiers up in
 * one shared table. The table test then overrides the result of the returned expression where a
 * case asks for it, runs the check and compares the diagnostics as text. The second test looks at
 * the yields_reference flags that an accepted conditional is left with. Results are keyed by node
 * address, so a tree must outlive each use of what was recorded for it.
 */
#include <gtest/gtest.h>

#include <map>

#include "frontend/ast.h"
#include "semantic/analysis_state.h"
#include "semantic/compilation_model.h"
#include "semantic/reference_returns.h"
#include "semantic/semantic_test_support.h"

namespace ZOQ::Compiler {
namespace {

// The type stays script text until it is recorded, so the table below can be built before a model
// exists.
struct Symbol {
    int32_t kind;
    std::string type;
};

// The results the expression compiler would record: identifiers by name,
// the returned expression itself as `root` when given.
void record_results(Expr* expression, const std::map<std::string, Symbol>& names, CompilationModel& model) {
    // operator[] creates the entry on the first visit, so fields not set here keep their defaults
    // in a new entry.
    const auto set = [&](const Expr* node, const Symbol& symbol) {
        ExprResult& result = model.expression_results[node];
        result.kind = symbol.kind;
        result.type = resolve_type_text(symbol.type);
        result.has_type = true;
    };
    if (auto* identifier = dynamic_cast<IdentifierExpr*>(expression)) {
        auto found = names.find(identifier->name);
        // A name missing from the table, such as `make`, gets no entry at all.
        if (found != names.end()) set(identifier, found->second);
    }
    // Only the side a reference could come from is followed: for `local_obj.field` that is
    // `local_obj`. The access, index and call nodes get nothing here; a case supplies their result
    // through its root. Index values, call arguments, right operands and conditions stay without a
    // result.
    if (auto* access = dynamic_cast<MemberAccessExpr*>(expression)) record_results(access->object.get(), names, model);
    if (auto* index = dynamic_cast<IndexExpr*>(expression)) record_results(index->object.get(), names, model);
    if (auto* call = dynamic_cast<CallExpr*>(expression)) record_results(call->callee.get(), names, model);
    if (auto* binary = dynamic_cast<BinaryExpr*>(expression)) record_results(binary->left.get(), names, model);
    if (auto* conditional = dynamic_cast<ConditionalExpr*>(expression)) {
        record_results(conditional->when_true.get(), names, model);
        record_results(conditional->when_false.get(), names, model);
    }
}

struct ReturnCase {
    std::string value;
    Symbol root; // kind -1: no result of its own
    // Passed to the check as the return type; the parsed function itself says `int&` in every
    // case.
    std::string declared;
    std::string expected; // the message, empty for none
};

// Keys are the spellings used in the cases. `p_int` and `p_ref` differ only in `&inout`, which is
// what makes returning the second one as `int&` acceptable.
const std::map<std::string, Symbol> names = {
    {"local_obj", {symbol_local, "Obj"}},      {"local_int", {symbol_local, "int"}},
    {"this", {symbol_local, "Obj"}},           {"p_obj", {symbol_parameter, "Obj"}},
    {"p_int", {symbol_parameter, "int"}},      {"p_ref", {symbol_parameter, "int&inout"}},
    {"g_const", {symbol_global, "const int"}}, {"g_int", {symbol_global, "int"}},
    {"g_arr", {symbol_global, "int[]"}},       {"l_arr", {symbol_local, "int[]"}},
    {"V", {symbol_enum_value, "E"}},           {"true", {symbol_local, "bool"}},
};

TEST(ReferenceReturns, ProblemCodesAndMessages) {
    const std::string invalid = "Not a valid reference";
    // Expected for whole objects only: `local_obj`, `p_obj` and the result of `make()`. The
    // primitives `local_int` and `p_int` get the "Not a valid reference" text instead.
    const std::string local = "Can't return reference to local value.";
    const std::string cleanup =
        "Resulting reference cannot be returned. The expression uses objects that during cleanup may invalidate it.";
    const std::string deferred =
        "Resulting reference cannot be returned. There are deferred arguments that may invalidate it.";
    // Several rows form pairs that differ in one fact. `g_arr[0]` and `l_arr[0]` have the same
    // root result, and only the container's kind, global or local, turns the deferred message into
    // the clean-up one. `local_obj.field` and `this.field` differ likewise in the object alone.
    const ReturnCase cases[] = {
        {"5", {-1, ""}, "int&", invalid},
        {"true", {-1, ""}, "bool&", invalid},
        {"V", {-1, ""}, "E&", invalid},
        {"g_const", {-1, ""}, "const int&", invalid},
        {"g_int", {-1, ""}, "int&", ""},
        {"local_obj", {-1, ""}, "Obj&", local},
        {"local_int", {-1, ""}, "int&", invalid},
        {"this", {-1, ""}, "Obj&", ""},
        {"p_ref", {-1, ""}, "int&", ""},
        {"p_int", {-1, ""}, "int&", invalid},
        {"p_obj", {-1, ""}, "Obj&", local},
        {"local_obj.field", {symbol_member_field, "int"}, "int&", cleanup},
        {"this.field", {symbol_member_field, "int"}, "int&", ""},
        {"local_obj.prop", {symbol_property, "int"}, "int&", invalid},
        {"g_arr[0]", {symbol_none, "int&"}, "int&", deferred},
        {"l_arr[0]", {symbol_none, "int&"}, "int&", cleanup},
        {"g_int = 3", {-1, ""}, "int&", ""},
        {"local_int += 3", {-1, ""}, "int&", invalid},
        {"g_int + 1", {symbol_none, "int"}, "int&", invalid},
        {"make()", {symbol_none, "Obj"}, "Obj&", local},
        {"local_obj.get()", {symbol_none, "int&"}, "int&", cleanup},
        {"true ? g_int : local_int", {symbol_none, "int"}, "int&", invalid},
        {"\"text\"", {symbol_none, "string"}, "const string&", ""},
        {"\"text\"", {symbol_none, "string"}, "string&", "Can't implicitly convert from 'const string' to 'string&'."},
        {"g_int", {-1, ""}, "float&", "Can't implicitly convert from 'int&' to 'float&'."},
    };
    // Gives the model E, V and Obj for the type texts; the variables exist only in the names
    // table.
    AnalysedScript declarations = analyse_script("enum E { V }\nclass Obj { int field; }");
    CompilationModel& model = declarations.model;
    AnalysisStateScope state(&model, nullptr);
    // Every case's tree lives to the end: the results are keyed by node address.
    std::vector<StatementList> programs;
    for (const ReturnCase& c : cases) {
        SCOPED_TRACE(c.value);
        StatementList& program = programs.emplace_back(parse_script("int& f() {\n  return " + c.value + ";\n}"));
        auto& body = dynamic_cast<BlockStmt&>(*dynamic_cast<FuncDeclStmt&>(*program[0]).body);
        auto& statement = dynamic_cast<ReturnStmt&>(*body.statements[0]);
        record_results(statement.value.get(), names, model);
        // Runs after record_results, so the case's root wins where both write the same node. With
        // -1 the node stays as it was: `5` without an entry, `g_int` with the one from the table.
        if (c.root.kind >= 0) {
            ExprResult& root = model.expression_results[statement.value.get()];
            root.kind = c.root.kind;
            root.type = resolve_type_text(c.root.type);
            root.has_type = true;
        }
        // One model serves all cases; without this, messages of earlier cases would show up in
        // later comparisons.
        model.diagnostics.clear();
        check_return_reference(statement, resolve_type_text(c.declared), false, model);
        // Compares the whole list, so a second diagnostic fails the case as well as a wrong text.
        EXPECT_EQ(diagnostic_lines(model),
                  c.expected.empty() ? std::vector<std::string>{} : std::vector<std::string>{"2:3: " + c.expected});
    }
}

// Both branches must be followed at each level: the inner conditional is flagged only if the check
// descends into the outer one's false branch.
TEST(ReferenceReturns, AcceptedConditionalsYieldReferences) {
    AnalysedScript declarations = analyse_script("int g;");
    CompilationModel& model = declarations.model;
    AnalysisStateScope state(&model, nullptr);
    StatementList program = parse_script("int& f() { return true ? g_int : (false ? g_int : g_int); }");
    auto& body = dynamic_cast<BlockStmt&>(*dynamic_cast<FuncDeclStmt&>(*program[0]).body);
    auto& statement = dynamic_cast<ReturnStmt&>(*body.statements[0]);
    record_results(statement.value.get(), names, model);
    check_return_reference(statement, resolve_type_text("int&"), false, model);
    EXPECT_TRUE(model.diagnostics.empty());
    auto& outer = dynamic_cast<ConditionalExpr&>(*statement.value);
    EXPECT_TRUE(outer.yields_reference);
    // The cast throws if the parentheses leave a node of their own in the tree.
    EXPECT_TRUE(dynamic_cast<ConditionalExpr&>(*outer.when_false).yields_reference);
}

} // namespace
} // namespace ZOQ::Compiler
