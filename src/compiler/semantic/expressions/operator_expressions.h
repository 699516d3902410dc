#pragma once

#include <string>

#include "semantic/expr_result.h"
#include "semantic/local_scopes.h"

namespace ZOQ::Compiler {

class BinaryExpr;
class Expr;
class IndexExpr;
class MemberAccessExpr;
class PostfixExpr;
class UnaryExpr;
struct AnalysisContext;
struct CompilationModel;

// The node kinds of compile_expression beyond literals and names. Those
// with a leading operand (the left of a binary operator, the object of a
// member access or index, the operand of a postfix operator) receive its
// compiled value, so that chains of any length compile in a loop.
// `assign_target`: the unary is the left operand of a plain "=" ("@h = ..." rebinds h).
ExprResult compile_unary(AnalysisContext& context, UnaryExpr& unary, ScopeStack& scopes, const std::string& scope,
                         CompilationModel& model, bool assign_target = false);
ExprResult compile_postfix(AnalysisContext& context, PostfixExpr& postfix, const ExprResult& operand,
                           const std::string& scope, CompilationModel& model);
ExprResult compile_binary(AnalysisContext& context, BinaryExpr& binary, const ExprResult& left, ScopeStack& scopes,
                          const std::string& scope, CompilationModel& model);
ExprResult compile_index(AnalysisContext& context, IndexExpr& index, const ExprResult& object, ScopeStack& scopes,
                         const std::string& scope, CompilationModel& model, bool assign_target);
ExprResult compile_member_access(AnalysisContext& context, MemberAccessExpr& member, const ExprResult& object,
                                 const std::string& scope, CompilationModel& model);
// A scope access "a::b", which names what the resolver finds.
ExprResult compile_scoped_member(AnalysisContext& context, MemberAccessExpr& member, ScopeStack& scopes,
                                 const std::string& scope, CompilationModel& model);

// Reports the overflow of each "**", and each division by zero, whose operands folded only once every
// constant was compiled.
void report_unfolded_operations(AnalysisContext& context, CompilationModel& model);

// `this` inside a const method.
bool is_this_of_const_method(const Expr* node, const AnalysisContext& context);

} // namespace ZOQ::Compiler
