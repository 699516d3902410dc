#pragma once

#include <cstdint>
#include <string>

namespace ZOQ::Compiler {

class ASTNode;
class Expr;
struct CompilationModel;
struct ExprResult;

// Errors for a condition that is not a bool and does not convert to one.
// The first and second nodes, when set, place the two messages.
void check_bool_condition(const ExprResult& value, const Expr* expression, const std::string& file, int32_t line,
                          int32_t column, CompilationModel& model, const ASTNode* first, const ASTNode* second);

} // namespace ZOQ::Compiler
