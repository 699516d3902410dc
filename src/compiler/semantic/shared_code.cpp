/*
 * Reports an error wherever shared code reaches a type, global variable or function of the script
 * that is not shared. The checks do nothing unless the context says that the code being analysed
 * is shared, and they write their errors into the model. They build on each other: a function
 * named as a value is judged like a call, and a constructor call like a use of its class. Globals
 * are let through when their initialiser boils down to literals and enum values, which two
 * mutually recursive helpers decide from the results already recorded for expressions.
 */
#include "semantic/shared_code.h"

#include "frontend/ast.h"
#include "semantic/analysis_context.h"
#include "semantic/call_utilities.h"
#include "semantic/compilation_model.h"
#include "semantic/model_index.h"
#include "semantic/scoped_lookup.h"
#include "semantic/statement_flow.h"
#include "semantic/statements/control_flow.h"

namespace ZOQ::Compiler {
namespace {

// Declared ahead because the two helpers call each other: a constant value may name a global,
// whose initialiser must be a constant value in turn.
bool is_constant_global(const GlobalInfo& global, const CompilationModel& model, int32_t depth);

// Literals, enum values and constants of literals, with the operators and conversions of numbers.
bool is_constant_value(const Expr* expression, const CompilationModel& model, int32_t depth) {
    // The depth grows only on a step into another global, not on nested operators. It ends cycles
    // such as "const int A = B; const int B = A;", which count as not constant once the depth
    // reaches 17. A global without an initialiser arrives here as null.
    if (!expression || depth > 16) return false;
    // The null literal is a NumberExpr too, but it is no number.
    if (const auto* number = node_cast<const NumberExpr>(expression)) return number->text != "nullptr";
    if (const auto* unary = node_cast<const UnaryExpr>(expression))
        return (unary->op == TokenKind::plus || unary->op == TokenKind::minus || unary->op == TokenKind::tilde ||
                unary->op == TokenKind::bang) &&
               is_constant_value(unary->operand.get(), model, depth);
    if (const auto* binary = node_cast<const BinaryExpr>(expression))
        return binary->op != TokenKind::assign && is_constant_value(binary->left.get(), model, depth) &&
               is_constant_value(binary->right.get(), model, depth);
    // Only a conversion such as int(5) qualifies; any other call ends here as not constant.
    if (const auto* call = node_cast<const CallExpr>(expression)) {
        const auto* callee = node_cast<const IdentifierExpr>(call->callee.get());
        return callee && is_primitive_type_name(callee->name) && call->arguments.size() == 1 &&
               is_constant_value(call->arguments[0].get(), model, depth);
    }
    // What is left is judged by its recorded result, so an initialiser that names another global
    // counts only once it has been analysed.
    const ExprResult* value = model.expression_results.find(expression);
    if (!value) return false;
    if (value->kind == symbol_enum_value) return true;
    if (value->kind != symbol_global) return false;
    for (const size_t position : globals_named(model, value->symbol))
        if (is_constant_global(model.globals[position], model, depth + 1)) return true;
    return false;
}

// A const number, bool or enum initialised by a constant value: its uses are that value.
bool is_constant_global(const GlobalInfo& global, const CompilationModel& model, int32_t depth) {
    const SemanticType& type = global.type;
    // Arrays need their own test because their type carries the name of the element: "int[]" is
    // named "int" and would pass the check for primitive names below.
    if (!type.is_const || type.is_handle || type.is_array || !global.declaration_node) return false;
    const ClassInfo* record = lookup_scoped_name(model, type.name, "");
    if (!is_primitive_type_name(type.name) && !(record && record->is_enum)) return false;
    return is_constant_value(global.declaration_node->initializer.get(), model, depth);
}

} // namespace

bool is_shared_function(const FuncDeclStmt& function, const std::string& owner, const CompilationModel& model) {
    if (function.is_shared) return true;
    const ClassInfo* record = owner.empty() ? nullptr : lookup_scoped_name(model, owner, "");
    return record && record->is_shared;
}

const ClassInfo* non_shared_type(const SemanticType& type, const std::string& scope, const CompilationModel& model) {
    const ClassInfo* record = lookup_scoped_name(model, type.name, scope);
    // Enums are not excluded, so naming a non-shared enum type is an error although its values may
    // be used.
    if (!record || record->is_api || record->is_shared || record->is_mixin || record->is_funcdef || record->is_typedef)
        return nullptr;
    return record;
}

void check_shared_type_use(const AnalysisContext& context, const SemanticType& type, const std::string& scope,
                           SourcePosition at, CompilationModel& model) {
    if (!context.in_shared_code) return;
    if (const ClassInfo* record = non_shared_type(type, scope, model))
        report_error(model, context_file(context), at.line, at.column,
                     "Shared code cannot use non-shared type '" + unqualified_name(record->name) + "'");
}

void check_shared_global_use(const AnalysisContext& context, const Expr& expression, const ExprResult& value,
                             CompilationModel& model) {
    const bool name = node_cast<const IdentifierExpr>(&expression) || node_cast<const MemberAccessExpr>(&expression);
    // Nodes are compared by address, so only the very expression being called, or whose handle is
    // taken, is skipped; the same name elsewhere in the statement is still checked.
    if (name && value.kind == symbol_function && context.callee_expression != &expression &&
        context.handle_operand != &expression)
        return check_shared_function_value(context, value, expression_start_position(&expression), model);
    if (!context.in_shared_code || value.kind != symbol_global) return;
    for (const size_t position : globals_named(model, value.symbol)) {
        const GlobalInfo& global = model.globals[position];
        // With "const int A = 2; const int B = -A + 1;" a use of B passes: the sum leads to A at
        // depth 1, and A to the literal 2.
        if (global.is_api || is_constant_global(global, model, 0)) continue;
        const SourcePosition at = expression_start_position(&expression);
        report_error(model, context_file(context), at.line, at.column,
                     "Shared code cannot access non-shared global variable '" + unqualified_name(global.name) + "'");
        // One error per expression is enough, even when several globals carry the name.
        return;
    }
}

void check_shared_call(const AnalysisContext& context, const FunctionInfo& function, SourcePosition at,
                       CompilationModel& model) {
    if (!context.in_shared_code || function.is_api) return;
    // A constructor call names its class.
    if (function.is_constructor)
        return check_shared_type_use(context, resolve_type_text(function.owner), "", at, model);
    // Only free functions are judged from here on; a method passes whatever its class.
    if (!function.owner.empty() || !function.declaration_node || function.declaration_node->is_shared) return;
    report_error(
        model, context_file(context), at.line, at.column,
        "Shared code cannot call non-shared function '" +
            function_signature_text(function.return_type, unqualified_name(function.name), function.parameters) + "'");
}

void check_shared_function_value(const AnalysisContext& context, const ExprResult& value, SourcePosition at,
                                 CompilationModel& model) {
    if (!context.in_shared_code || value.kind != symbol_function) return;
    // The first function found stands for all overloads of the name, and its signature is the one
    // in the message.
    const PositionList& named = functions_named(model, value.symbol);
    if (!named.empty()) check_shared_call(context, model.functions[named.front()], at, model);
}

} // namespace ZOQ::Compiler
