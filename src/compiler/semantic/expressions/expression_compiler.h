#pragma once

#include <string>

#include "semantic/expr_result.h"
#include "semantic/local_scopes.h"

namespace ZOQ::Compiler {

class Expr;
class IdentifierExpr;
struct AnalysisContext;
struct CompilationModel;

// Type-checks one expression and its operands: returns its value, records
// it in the model's expression_results and writes the node slots the back
// end prints. `assign_target` marks the left operand of a plain "=".
ExprResult compile_expression(AnalysisContext& context, Expr* expression, ScopeStack& scopes, const std::string& scope,
                              CompilationModel& model, bool assign_target = false);

// SCRIPT_CURRENT_LINE, SCRIPT_CURRENT_FILE and SCRIPT_CURRENT_FUNCTION, unless a local variable
// has the name: values of the place where they are written.
bool is_position_name(const IdentifierExpr& identifier, const ScopeStack& scopes);
// Types the name and writes its value's C++ text into the node.
ExprResult compile_position_name(const AnalysisContext& context, IdentifierExpr& identifier);

} // namespace ZOQ::Compiler
