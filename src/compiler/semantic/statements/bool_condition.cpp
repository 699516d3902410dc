/*
 * Reports a condition whose type does not serve as a bool. The value is first sorted into a type
 * that yields a text, a condition value type or void; then a position and a type name are chosen,
 * and one or two errors go to the model. A missing expression, or a value of none of these sorts,
 * gives no error.
 */
#include "semantic/statements/bool_condition.h"

#include "frontend/ast.h"
#include "semantic/analysis_context.h"
#include "semantic/compilation_model.h"
#include "semantic/numeric_types.h"
#include "semantic/type_predicates.h"

namespace ZOQ::Compiler {

void check_bool_condition(const ExprResult& value, const Expr* expression, const std::string& file, int32_t line,
                          int32_t column, CompilationModel& model, const ASTNode* first, const ASTNode* second) {
    if (!expression) return;
    const bool value_type = is_condition_value_type(value);
    const std::string text = value_type ? std::string() : condition_type_text(value);
    const bool void_value = value.has_type && is_plain_type_named(value, "void");
    if (text.empty() && !value_type && !void_value) return;
    NodePosition position{line, column};
    // The position of the expression wins over the line and column passed in if it has one, and a
    // call by plain name is placed at that name.
    if (expression->line > 0) position = {expression->line, expression->column};
    if (const auto* call = node_cast<const CallExpr>(expression);
        call && call->callee && call->callee->line > 0 && node_cast<const IdentifierExpr>(call->callee.get()))
        position = {call->callee->line, call->callee->column};
    const auto placed = [&](const ASTNode* node) {
        return node && node->line > 0 ? NodePosition{node->line, node->column} : position;
    };
    const std::string shown = !text.empty()                             ? text
                              : node_cast<const StringExpr>(expression) ? "const string"
                                                                        : value.type.name;
    // A string or a type without a bool conversion gets this message in front of the general one
    // below, which follows for every value that reaches this point.
    if (value.type.name == "string" || (!text.empty() && !has_bool_conversion(value))) {
        const NodePosition at = placed(first);
        report_error(model, file, at.line, at.column, "Can't implicitly convert from '" + shown + "' to 'bool'.");
    }
    const NodePosition at = placed(second);
    report_error(model, file, at.line, at.column,
                 void_value ? std::string("Expression must be of boolean type")
                            : "Expression must be of boolean type, instead found '" + shown + "'");
}

} // namespace ZOQ::Compiler
