#pragma once

#include <string>

namespace ZOQ::Compiler {

class Expr;

// C++ text of an expression written outside any function body (a parameter
// default): literals, names, operators, member accesses and calls; empty for
// forms that need the expression compiler.
std::string emit_expression_text(const Expr* expression);

} // namespace ZOQ::Compiler
