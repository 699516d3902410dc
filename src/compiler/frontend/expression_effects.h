#pragma once

namespace ZOQ::Compiler {

class Expr;

// Whether evaluating the expression may change state: calls, increments and
// decrements, assignments, void placeholders, or operands that do.
bool expression_has_side_effects(const Expr* expression);

// A number or string literal.
bool is_literal_expression(const Expr* expression);

} // namespace ZOQ::Compiler
