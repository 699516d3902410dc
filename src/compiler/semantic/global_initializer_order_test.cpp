#include <gtest/gtest.h>

#include "frontend/ast.h"
#include "semantic/compilation_model.h"
#include "semantic/global_initializer_order.h"
#include "semantic/semantic_test_support.h"

namespace ZOQ::Compiler {
namespace {

// The results the expression compiler records for names of globals.
void mark_globals(const Expr* expression, const std::string& prefix, CompilationModel& model) {
    if (const auto* name = dynamic_cast<const IdentifierExpr*>(expression)) {
        for (const std::string& candidate :
             {prefix.empty() ? name->name.str() : prefix + "::" + name->name, name->name.str()})
            if (!globals_named(model, candidate).empty()) {
                ExprResult& result = model.expression_results[name];
                result.kind = symbol_global;
                result.symbol = candidate;
                return;
            }
    }
    if (const auto* binary = dynamic_cast<const BinaryExpr*>(expression)) {
        mark_globals(binary->left.get(), prefix, model);
        mark_globals(binary->right.get(), prefix, model);
    }
    if (const auto* call = dynamic_cast<const CallExpr*>(expression)) {
        mark_globals(call->callee.get(), prefix, model);
        for (const auto& argument : call->arguments) mark_globals(argument.get(), prefix, model);
    }
    if (const auto* access = dynamic_cast<const MemberAccessExpr*>(expression))
        mark_globals(access->object.get(), prefix, model);
}

struct Ordered {
    std::vector<std::string> globals; // "name order", with " plain" and " trivial"
    std::vector<std::string> errors;
};

Ordered order(const std::string& script) {
    AnalysedScript analysed = analyse_script(script);
    std::vector<const VarDeclStmt*> declarations;
    const auto collect = [&](const auto& self, const StatementList& list, const std::string& prefix) -> void {
        for (const auto& statement : list) {
            if (const auto* declaration = dynamic_cast<const VarDeclStmt*>(statement.get())) {
                declarations.push_back(declaration);
                mark_globals(declaration->initializer.get(), prefix, analysed.model);
                for (const auto& argument : declaration->constructor_arguments)
                    mark_globals(argument.get(), prefix, analysed.model);
            }
            if (const auto* space = dynamic_cast<const NamespaceDeclStmt*>(statement.get()))
                self(self, space->members, prefix.empty() ? space->name : prefix + "::" + space->name);
        }
    };
    collect(collect, analysed.program, "");
    std::vector<Diagnostic> diagnostics;
    const auto facts = order_global_initializers(analysed.program, analysed.model, diagnostics);
    Ordered result;
    for (const VarDeclStmt* declaration : declarations) {
        const GlobalInitializerFacts& entry = facts.at(declaration);
        result.globals.push_back(declaration->name + " " + std::to_string(entry.init_order) +
                                 (entry.has_plain_type ? " plain" : "") +
                                 (entry.trivially_initialized ? " trivial" : ""));
    }
    for (const Diagnostic& diagnostic : diagnostics)
        result.errors.push_back(std::to_string(diagnostic.line) + ": " + diagnostic.message);
    return result;
}

using Lines = std::vector<std::string>;

TEST(GlobalInitializerOrder, OrdersByDependenciesPlainFirst) {
    const std::pair<std::string, Lines> cases[] = {
        {"int a = b + 1;\nint b = 2;", {"a 1 plain", "b 0 plain"}},
        {"string s;\nint x;\nint y = 1;\nstring t = \"a\";", {"s 2", "x 0 plain trivial", "y 1 plain", "t 3"}},
        {"int n = s.length();\nstring s;", {"n 1 plain", "s 0"}},
        {"typedef int32 T;\nT v;", {"v 0 plain trivial"}},
        {"enum E { A }\nE e;", {"e 0 plain trivial"}},
        {"class C {}\nC@ h;", {"h 0 trivial"}},
        {"class C {}\ntypedef C@ H;\nH h;\nC c;", {"h 0", "c 1"}},
        {"typedef int T;\nnamespace A { typedef string T; namespace B { T v; } }", {"v 0"}},
        {"typedef string T;\nnamespace A { typedef int T; namespace B { T v; } }", {"v 0 plain trivial"}},
        {"namespace A { namespace B { typedef string T; T v; } }", {"v 0"}},
        {"typedef U T;\ntypedef T U;\nT v;", {"v 0"}},
    };
    for (const auto& [script, expected] : cases) {
        SCOPED_TRACE(script);
        const Ordered result = order(script);
        EXPECT_EQ(result.globals, expected);
        EXPECT_TRUE(result.errors.empty());
    }
}

TEST(GlobalInitializerOrder, UnresolvableGlobalsInDeclarationOrder) {
    const std::string message = "global initializer dependency cannot be resolved for ";
    EXPECT_EQ(order("int x = x;").errors, Lines{"1: " + message + "'x'"});
    const Ordered cycle = order("int ok = 1;\nint a = b;\nint b = a;\nint c = a;\nnamespace n { int d = c; }");
    EXPECT_EQ(cycle.errors, (Lines{"2: " + message + "'a'", "3: " + message + "'b'", "4: " + message + "'c'",
                                   "5: " + message + "'n::d'"}));
    EXPECT_EQ(cycle.globals.front(), "ok 0 plain");
    EXPECT_EQ(cycle.globals.back(), "d -1 plain");
}

} // namespace
} // namespace ZOQ::Compiler
