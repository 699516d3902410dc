#pragma once

#include <string>

#include "backend/ir_records.h"

namespace ZOQ::Compiler {

struct GenerationContext;

// A script string literal (kind 1) as a script string of exact length:
// "string()" when empty, else built from the literal table's accessor and
// size, or from the (protected) literal and its size.
std::string emit_string_literal(const IrExpression& literal, GenerationContext& context);

// The script string literal whose value is `text` (the body of a C++ string
// literal, escapes written).
std::string emit_identifier_text(const std::string& text, GenerationContext& context);

} // namespace ZOQ::Compiler
