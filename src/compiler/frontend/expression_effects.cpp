#include "frontend/expression_effects.h"

#include "frontend/ast.h"
#include "frontend/operator_table.h"

namespace ZOQ::Compiler {

bool is_literal_expression(const Expr* expression) {
    return node_cast<const NumberExpr>(expression) || node_cast<const StringExpr>(expression);
}

bool expression_has_side_effects(const Expr* expression) {
    while (expression) {
        if (node_cast<const NumberExpr>(expression) || node_cast<const StringExpr>(expression) ||
            node_cast<const IdentifierExpr>(expression))
            return false;
        if (node_cast<const CallExpr>(expression) || node_cast<const PostfixExpr>(expression) ||
            node_cast<const VoidExpr>(expression))
            return true;
        if (const auto* member = node_cast<const MemberAccessExpr>(expression)) {
            expression = member->object.get();
        } else if (const auto* unary = node_cast<const UnaryExpr>(expression)) {
            if (unary->op == TokenKind::plus_plus || unary->op == TokenKind::minus_minus) return true;
            expression = unary->operand.get();
        } else if (const auto* index = node_cast<const IndexExpr>(expression)) {
            if (expression_has_side_effects(index->object.get())) return true;
            expression = index->index.get();
        } else if (const auto* conditional = node_cast<const ConditionalExpr>(expression)) {
            if (expression_has_side_effects(conditional->condition.get()) ||
                expression_has_side_effects(conditional->when_true.get()))
                return true;
            expression = conditional->when_false.get();
        } else if (const auto* cast = node_cast<const CastExpr>(expression)) {
            expression = cast->operand.get();
        } else if (const auto* array = node_cast<const ArrayLiteralExpr>(expression)) {
            for (const auto& element : array->elements)
                if (expression_has_side_effects(element.get())) return true;
            return false;
        } else if (const auto* binary = node_cast<const BinaryExpr>(expression)) {
            if (is_assignment_operator(binary->op) || expression_has_side_effects(binary->left.get())) return true;
            expression = binary->right.get();
        } else {
            return false;
        }
    }
    return false;
}

} // namespace ZOQ::Compiler
