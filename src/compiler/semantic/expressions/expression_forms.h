#pragma once

#include <string>

#include "semantic/expr_result.h"
#include "semantic/local_scopes.h"

namespace ZOQ::Compiler {

class ArrayLiteralExpr;
class CastExpr;
class ConditionalExpr;
class LambdaExpr;
struct AnalysisContext;
struct CompilationModel;

// cast<T>(e): the target type, a handle for object and class targets, and
// the C++ text of the target.
ExprResult compile_cast(AnalysisContext& context, CastExpr& cast, ScopeStack& scopes, const std::string& scope,
                        CompilationModel& model);

// c ? a : b: the common type of the two branches.
ExprResult compile_conditional(AnalysisContext& context, ConditionalExpr& choice, ScopeStack& scopes,
                               const std::string& scope, CompilationModel& model);

// A brace list: an array of its elements' one type, else "var[]".
ExprResult compile_list_literal(AnalysisContext& context, ArrayLiteralExpr& list, ScopeStack& scopes,
                                const std::string& scope, CompilationModel& model);

// A lambda against the context's lambda target: the body in a scope of its
// own under the name "<return> $<function>$<n>(<parameters>)".
ExprResult compile_lambda(AnalysisContext& context, LambdaExpr& lambda, const std::string& scope,
                          CompilationModel& model);

} // namespace ZOQ::Compiler
