#pragma once

#include <stdexcept>
#include <string>

#include "backend/ir_records.h"

namespace ZOQ::Compiler {

struct GenerationContext;

// The C++ text of one lowered expression; throws the missing-IR error for a
// kind it cannot write.
std::string emit_expression(const IrExpression& expression, GenerationContext& context);

// The expression with its reference cast and dereference applied.
std::string emit_value_text(const IrExpression& expression, GenerationContext& context);

// The value text of an object whose members or elements are reached: where the text leaves the
// lambda that makes its temporaries (`temporaries_escape`), a temporary object is kept to the end
// of the full expression.
std::string emit_object_text(const IrExpression& object, GenerationContext& context);

// The value text of an expression that a lambda returns, with the temporaries it reaches into kept.
std::string emit_escaping_value_text(const IrExpression& expression, GenerationContext& context);

// The value text with the conversion the analysis recorded for the operand.
std::string emit_operand_text(const IrExpression& expression, GenerationContext& context);

// An identifier (kind 2): accessor call, resolved spelling or C++ name.
std::string emit_identifier(const IrExpression& identifier);

[[noreturn]] void fail_unsupported_expression(const IrExpression& expression);

// An expression nested deeper than the C++ compiler takes; the innermost
// statement that holds it gives its position.
struct ExpressionDepthError : std::length_error {
    using std::length_error::length_error;
    std::string file;
    int32_t line = 0;
    int32_t column = 0;
};

} // namespace ZOQ::Compiler
