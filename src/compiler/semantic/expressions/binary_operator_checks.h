#pragma once

#include <string>

namespace ZOQ::Compiler {

class BinaryExpr;
struct AnalysisContext;
struct CompilationModel;
struct ExprResult;

// Refuses arithmetic and comparisons that have no meaning: with void, on
// bool, between operator-less script classes, between string literals.
void resolve_binary_operator(const AnalysisContext& context, const BinaryExpr& binary, const ExprResult& left,
                             const ExprResult& right, const std::string& scope, CompilationModel& model);

// Refuses "==" and "!=" between script objects whose classes have no comparison method
// (handles compare with "is" or "@a == @b").
void check_equality_operands(const AnalysisContext& context, const BinaryExpr& binary, const ExprResult& left,
                             const ExprResult& right, const std::string& scope, CompilationModel& model);

} // namespace ZOQ::Compiler
