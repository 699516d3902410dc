#pragma once

#include <optional>
#include <string>

#include "semantic/expr_result.h"
#include "semantic/local_scopes.h"

namespace ZOQ::Compiler {

class IndexExpr;
struct AnalysisContext;
struct CompilationModel;

// o.p[i] served by the accessors get_p(i) and set_p(i, v) of o's type: the
// property's value and the accessor texts on the node; none when o's type
// has no such accessors (plain indexing then applies).
std::optional<ExprResult> compile_member_indexed_property(AnalysisContext& context, IndexExpr& index,
                                                          ScopeStack& scopes, const std::string& scope,
                                                          CompilationModel& model, bool assign_target);

} // namespace ZOQ::Compiler
