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
// p[i] where the name p names nothing but accessors: get_p/set_p of this
// (p becomes this.p) or free accessor functions. The name is then not
// compiled as an identifier.
bool is_bare_indexed_property(const AnalysisContext& context, const IndexExpr& index, const ScopeStack& scopes,
                              const std::string& scope, const CompilationModel& model);
std::optional<ExprResult> compile_bare_indexed_property(AnalysisContext& context, IndexExpr& index, ScopeStack& scopes,
                                                        const std::string& scope, CompilationModel& model,
                                                        bool assign_target);

// A::p[i] served by the free accessors A::get_p(i) and A::set_p(i, v).
std::optional<ExprResult> compile_scoped_indexed_property(AnalysisContext& context, IndexExpr& index,
                                                          ScopeStack& scopes, const std::string& scope,
                                                          CompilationModel& model, bool assign_target);

std::optional<ExprResult> compile_member_indexed_property(AnalysisContext& context, IndexExpr& index,
                                                          ScopeStack& scopes, const std::string& scope,
                                                          CompilationModel& model, bool assign_target);

// o[i] of a script class without opIndex, served by its accessors get_opIndex(i) and
// set_opIndex(i, v): o becomes o.opIndex, an indexed property of the two.
std::optional<ExprResult> compile_index_accessors(AnalysisContext& context, IndexExpr& index, const ExprResult& object,
                                                  ScopeStack& scopes, const std::string& scope, CompilationModel& model,
                                                  bool assign_target);

// An index that an accessor takes &out (or by a reference not const) is written back, so it must be a
// variable: when it is not, "Output argument expression is not assignable" ("Not a valid reference")
// at the index, and true.
bool report_unwritable_index(const AnalysisContext& context, const IndexExpr& index, int32_t reference,
                             CompilationModel& model);

} // namespace ZOQ::Compiler
