#pragma once

#include <string>

namespace ZOQ::Compiler {

class Expr;

// C++ text of an expression written outside any function body (a parameter
// default): literals, names, operators, member accesses and calls; empty for
// forms that need the expression compiler.
std::string emit_expression_text(const Expr* expression);

// A generic lambda that forwards its arguments to the callee: an engine function as a value (its C++
// form may be a template or an overload set).
std::string forwarding_lambda_text(const std::string& callee);

} // namespace ZOQ::Compiler
