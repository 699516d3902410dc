#pragma once

namespace ZOQ::Compiler {

class BinaryExpr;
struct AnalysisContext;
struct CompilationModel;
struct ExprResult;

// Warns "Signed/Unsigned mismatch" for a comparison of integers of different
// signedness, unless one side is a constant that fits the signed range; a
// signed constant is then checked against the other side's type.
void check_signed_unsigned_comparison(const AnalysisContext& context, const BinaryExpr& binary, const ExprResult& left,
                                      const ExprResult& right, CompilationModel& model);

} // namespace ZOQ::Compiler
