/*
 * Builds C++ source text from a syntax tree by recursion, testing for one node kind after another
 * and joining the texts of the operands. It consults no types or symbols, so a name is changed
 * only by its identifier mapping. An operator that C++ spells differently empties the text of its
 * own expression.
 */
#include "semantic/expression_text.h"

#include "frontend/ast.h"
#include "frontend/cpp_identifier.h"
#include "frontend/operator_table.h"

namespace ZOQ::Compiler {
namespace {

// The operator's text where C++ writes it the same way; empty otherwise.
std::string cpp_spelling(TokenKind op) {
    const OperatorFacts* facts = operator_facts(op);
    return facts && facts->same_in_cpp ? facts->spelling : "";
}

std::string joined_arguments(const ExpressionList& arguments) {
    std::string text;
    for (const auto& argument : arguments) {
        if (!text.empty()) text += ", ";
        text += emit_expression_text(argument.get());
    }
    return text;
}

} // namespace

std::string emit_expression_text(const Expr* expression) {
    if (const auto* number = node_cast<const NumberExpr>(expression)) return number->text;
    if (const auto* string = node_cast<const StringExpr>(expression)) return "\"" + string->value + "\"";
    // Both spellings of null are caught before the identifier mapping.
    if (const auto* identifier = node_cast<const IdentifierExpr>(expression))
        return identifier->name == "null" || identifier->name == "nullptr" ? "nullptr"
                                                                           : to_cpp_identifier(identifier->name);
    if (const auto* access = node_cast<const MemberAccessExpr>(expression)) {
        const std::string object = emit_expression_text(access->object.get());
        // The separator depends only on how the access was written, not on the object's type.
        return object + (access->is_scope_access ? "::" : ".") + to_cpp_identifier(access->member);
    }
    if (const auto* call = node_cast<const CallExpr>(expression))
        return emit_expression_text(call->callee.get()) + "(" + joined_arguments(call->arguments) + ")";
    if (const auto* unary = node_cast<const UnaryExpr>(expression)) {
        const std::string op = cpp_spelling(unary->op);
        return op.empty() ? std::string() : op + emit_expression_text(unary->operand.get());
    }
    if (const auto* binary = node_cast<const BinaryExpr>(expression)) {
        const std::string op = cpp_spelling(binary->op);
        if (op.empty()) return {};
        // The parentheses keep the tree's grouping whatever the precedence in C++: a * (b + c)
        // becomes "(a * (b + c))".
        return "(" + emit_expression_text(binary->left.get()) + " " + op + " " +
               emit_expression_text(binary->right.get()) + ")";
    }
    return {};
}

std::string forwarding_lambda_text(const std::string& callee) {
    // The call is resolved when the lambda is invoked with real arguments, which lets the callee
    // be an overload set. decltype(auto) keeps a returned reference a reference. Nothing is
    // captured, so the callee text cannot depend on a local variable of the enclosing function.
    return "[](auto&&... zoq_arguments) -> decltype(auto) { return " + callee +
           "(std::forward<decltype(zoq_arguments)>(zoq_arguments)...); }";
}

} // namespace ZOQ::Compiler
