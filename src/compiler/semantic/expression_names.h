#pragma once

#include <string>

namespace ZOQ::Compiler {

class Expr;
class IdentifierExpr;

// The name of an identifier (without a leading "::"), or the "::"-joined
// names of a scope access ("a::b::C"); empty for anything else.
std::string expression_scoped_name(const Expr* expression);

// The leftmost identifier of a name expression, or null.
const IdentifierExpr* leftmost_identifier(const Expr* expression);

} // namespace ZOQ::Compiler
