#pragma once

#include <string>

#include "backend/ir_records.h"

namespace ZOQ::Compiler {

struct GenerationContext;

// The C++ text of one lowered expression; throws the missing-IR error for a
// kind it cannot write.
std::string emit_expression(const IrExpression& expression, GenerationContext& context);

// The expression with its reference cast and dereference applied.
std::string emit_value_text(const IrExpression& expression, GenerationContext& context);

// The value text with the conversion the analysis recorded for the operand.
std::string emit_operand_text(const IrExpression& expression, GenerationContext& context);

// An identifier (kind 2): accessor call, resolved spelling or C++ name.
std::string emit_identifier(const IrExpression& identifier);

[[noreturn]] void fail_unsupported_expression(const IrExpression& expression);

} // namespace ZOQ::Compiler
