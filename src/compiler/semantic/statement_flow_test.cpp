/*
 * Runs the statement walk over short scripts and compares the ticks it leaves on the nodes, with
 * and without optimisation. The walk helper parses a script, stands in for the analysis with two
 * simple hooks and collects the cues as sorted strings, so a table row can list them as plain
 * text. The entry position and the name seen by the declaration hook are returned beside the
 * ticks. A separate test checks the array factory texts, which need an analysed model for their
 * type names.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "frontend/ast.h"
#include "semantic/analysis_state.h"
#include "semantic/native_statement_cues.h"
#include "semantic/semantic_test_support.h"
#include "semantic/statement_flow.h"

namespace ZOQ::Compiler {
namespace {

// Declared ahead because gather and gather_list call each other.
void gather(const ASTNode* node, std::vector<std::string>& out);

void gather_list(const StatementList& list, std::vector<std::string>& out) {
    for (const auto& statement : list) gather(statement.get(), out);
}

// "slot@line:column" for every tick of the node and the statements in it.
void gather(const ASTNode* node, std::vector<std::string>& out) {
    // Optional parts such as a missing else or for initializer arrive as null.
    if (!node) return;
    // A node has no cues here if none of its ticks were recorded.
    if (node->annotations().statement_cues)
        for (size_t slot = 0; slot < 7; ++slot)
            for (const auto& [line, column] : node->annotations().statement_cues->slots[slot])
                out.push_back(std::to_string(slot) + "@" + std::to_string(line) + ":" + std::to_string(column));
    // Do-while, foreach and switch bodies are not descended into, so a table row that uses them
    // needs a branch here first.
    if (const auto* block = dynamic_cast<const BlockStmt*>(node)) gather_list(block->statements, out);
    if (const auto* branch = dynamic_cast<const IfStmt*>(node)) {
        gather(branch->then_branch.get(), out);
        gather(branch->else_branch.get(), out);
    }
    if (const auto* loop = dynamic_cast<const ForStmt*>(node)) {
        gather(loop->initializer.get(), out);
        gather(loop->body.get(), out);
    }
    if (const auto* loop = dynamic_cast<const WhileStmt*>(node)) gather(loop->body.get(), out);
    if (const auto* guarded = dynamic_cast<const TryCatchStmt*>(node)) {
        gather(guarded->try_body.get(), out);
        gather(guarded->catch_body.get(), out);
    }
}

struct FlowResult {
    std::vector<std::string> ticks;
    std::string entry;
    std::string factory;
};

// Walks the first function of the script; conditions named "known" are
// known to be true.
FlowResult walk(const std::string& script, bool optimize) {
    StatementList program = parse_script(script);
    // The script must begin with a function; the reference cast throws for anything else.
    auto& function = dynamic_cast<FuncDeclStmt&>(*program[0]);
    FlowHooks hooks;
    std::string factory;
    hooks.declaration = [&](VarDeclStmt& declaration) {
        // A bracket in the written type is enough to count as an array here. With several such
        // declarations the last name is kept.
        if (declaration.type_script.find('[') == std::string::npos) return false;
        factory = declaration.name;
        return true;
    };
    hooks.condition = [](const Expr& condition) {
        const auto* name = dynamic_cast<const IdentifierExpr*>(&condition);
        const bool known = name && name->name == "known";
        // The first value is the condition's result, the second whether it is known, so a
        // condition is either known to be true or unknown, never known to be false.
        return std::pair{known, known};
    };
    walk_statement_flow(function, dynamic_cast<BlockStmt&>(*function.body),
                        {function.body_end_line, function.body_end_column}, optimize, hooks);
    FlowResult result;
    gather(&function, result.ticks);
    // gather does not enter a function's body by itself, so the body is gathered separately.
    gather(function.body.get(), result.ticks);
    // The order is that of text, not of positions: "0@2:31" stands before "0@2:8", and the
    // expected lists must follow it.
    std::sort(result.ticks.begin(), result.ticks.end());
    result.entry = std::to_string(function.annotations().statement_cues->entry_line) + ":" +
                   std::to_string(function.annotations().statement_cues->entry_column);
    result.factory = factory;
    return result;
}

TEST(StatementFlow, TicksWithAndWithoutOptimisation) {
    struct Case {
        std::string script;
        std::vector<std::string> plain;     // optimisation off
        std::vector<std::string> optimised; // on
    };
    // In the first row, optimising drops the opening tick 1:10 because 2:3 follows it directly.
    // 2:3 is then the entry position and is not listed either, which leaves 3:3 and the end at
    // 4:2.
    const Case cases[] = {
        {"void f() {\n  a();\n  b();\n}", {"0@2:3", "0@3:3", "4@1:10", "5@4:2"}, {"0@3:3", "5@4:2"}},
        {"void f() {\n}", {"4@1:10", "5@2:2"}, {}},
        {"void f() {\n  { a(); }\n  b();\n}",
         {"0@2:3", "0@2:5", "0@3:3", "4@1:10", "5@4:2"},
         {"0@2:5", "0@3:3", "5@4:2"}},
        {"void f() {\n  a();\n  if (c) {\n    return;\n    b();\n  }\n  d();\n}",
         {"0@2:3", "0@3:10", "0@3:3", "0@4:5", "0@5:5", "0@7:3", "4@1:10", "5@8:2"},
         {"0@3:3", "0@4:5", "0@7:3", "5@8:2"}},
        {"void f() {\n  a();\n  if (known) b(); else c();\n}",
         {"0@2:3", "0@3:14", "0@3:24", "0@3:3", "4@1:10", "5@4:2"},
         {"0@3:14", "5@4:2"}},
        {"void f() {\n  for (int i = 0; i < 3; i++) {\n    a();\n  }\n}",
         {"0@2:3", "0@2:31", "0@2:8", "0@3:5", "1@2:8", "2@2:19", "3@2:26", "4@1:10", "5@5:2"},
         {"0@2:8", "0@3:5", "1@3:5", "2@2:19", "3@2:26", "5@5:2"}},
        {"void f() {\n  for (;;) {\n    a();\n  }\n}",
         {"0@2:12", "0@2:3", "0@3:5", "1@2:3", "4@1:10", "5@5:2"},
         {"0@3:5", "1@3:5", "5@5:2"}},
        {"void f() {\n  int[] list = {1, 2};\n  a();\n}",
         {"0@2:3", "0@3:3", "4@1:10", "5@4:2", "6@2:3"},
         {"0@3:3", "5@4:2", "6@2:3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        EXPECT_EQ(walk(c.script, false).ticks, c.plain);
        EXPECT_EQ(walk(c.script, true).ticks, c.optimised);
    }
    // In an empty body the opening tick gives way to the closing one, which becomes the entry.
    // Without optimisation the opening brace stays the entry.
    EXPECT_EQ(walk("void f() {\n}", true).entry, "2:2");
    EXPECT_EQ(walk("void f() {\n  a();\n}", false).entry, "1:10");
    EXPECT_EQ(walk("void f() {\n  int[] list = {1, 2};\n}", true).factory, "list");
}

TEST(StatementFlow, ArrayFactoryTexts) {
    AnalysedScript analysed = analyse_script("class P {}");
    // The scope holds a pointer to the model, so the analysed script is declared first and
    // outlives it.
    AnalysisStateScope state(&analysed.model, nullptr);
    const SemanticType type = resolve_type_text("int[]");
    EXPECT_EQ(array_factory_text(type, true, 0), "int[]@ $list(int&in) { repeat int }");
    EXPECT_EQ(array_factory_text(type, false, 0), "int[]@ $fact()");
    EXPECT_EQ(array_factory_text(type, false, 1), "int[]@ $fact(uint)");
    // The element keeps its own handle mark inside the parameter, apart from the "@" that the
    // factory returns.
    EXPECT_EQ(array_factory_text(resolve_type_text("P@[]"), false, 2), "P@[]@ $fact(uint, const P@&in)");
}

} // namespace
} // namespace ZOQ::Compiler
