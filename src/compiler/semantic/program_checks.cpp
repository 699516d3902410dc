#include "semantic/program_checks.h"

#include "frontend/ast.h"
#include "registry/compiler_options.h"
#include "semantic/compilation_model.h"
#include "semantic/statement_flow.h"

namespace ZOQ::Compiler {

void declare_factories(AnalysisContext&, CompilationModel& model) {
    FlowHooks hooks;
    hooks.declaration = [](VarDeclStmt& declaration) {
        const SemanticType type = resolve_type_text(declaration.type_text);
        const bool list = declaration.initializer != nullptr;
        if (!type.is_array || type.is_handle || (list && !node_cast<ArrayLiteralExpr>(declaration.initializer.get())))
            return false;
        declaration.annotate().array_factory_declaration =
            array_factory_text(type, list, declaration.constructor_arguments.size());
        return true;
    };
    hooks.condition = [&model](const Expr& condition) {
        const ExprResult* result = model.expression_results.find(&condition);
        return result ? std::pair{result->bool_value, result->bool_known} : std::pair{false, false};
    };
    const bool optimize = !compiler_options().do_not_optimize_bytecode;
    // The model refers to the program's nodes by identity; the walk fills
    // their analysis slots.
    for (const FunctionInfo& function : model.functions) {
        auto* node = const_cast<FuncDeclStmt*>(function.declaration_node);
        auto* body = node ? node_cast<BlockStmt>(node->body.get()) : nullptr;
        if (!body || node->internal || node_cast<NativeCppBlockStmt>(body)) continue;
        walk_statement_flow(*node, *body, {node->body_end_line, node->body_end_column}, optimize, hooks);
    }
    for (const auto& [expression, result] : model.expression_results) {
        auto* node = const_cast<Expr*>(expression);
        if (auto* lambda = node_cast<LambdaExpr>(node); lambda && lambda->body && !lambda->internal)
            walk_statement_flow(*lambda, *lambda->body, {lambda->end_line, lambda->end_column}, optimize, hooks);
        if (auto* call = node_cast<CallExpr>(node); call && call->constructor_call && result.type.is_array)
            call->annotate().array_factory_declaration =
                array_factory_text(result.type, call->is_list_construct, call->arguments.size());
    }
}

} // namespace ZOQ::Compiler
