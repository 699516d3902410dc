#pragma once

#include "backend/ir_records.h"
#include "frontend/expression_effects.h"

namespace ZOQ::Compiler {

class BinaryExpr;
struct CompilationModel;

// The record of an analysed expression with all its operands; kind 12 for a
// null expression or a node the back end cannot represent.
IrExpression lower_expression(const Expr* expression, const CompilationModel& model);

// The record of an analysed statement with its expressions and children;
// kind 16 for a null statement or a node of another class.
IrStatement lower_statement(const Stmt* statement, const CompilationModel& model);

// Whether the order of evaluation of the operands matters.
bool binary_needs_ordered_operands(const BinaryExpr& expression);

} // namespace ZOQ::Compiler
