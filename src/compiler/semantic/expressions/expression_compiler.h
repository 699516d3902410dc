#pragma once

#include <string>

#include "semantic/expr_result.h"
#include "semantic/local_scopes.h"

namespace ZOQ::Compiler {

class Expr;
struct AnalysisContext;
struct CompilationModel;

// Type-checks one expression and its operands: returns its value, records
// it in the model's expression_results and writes the node slots the back
// end prints. `assign_target` marks the left operand of a plain "=".
ExprResult compile_expression(AnalysisContext& context, Expr* expression, ScopeStack& scopes, const std::string& scope,
                              CompilationModel& model, bool assign_target = false);

} // namespace ZOQ::Compiler
