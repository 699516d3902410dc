#pragma once

#include <string>

#include "backend/ir_records.h"

namespace ZOQ::Compiler {

// The value text of an expression whose plain C++ text is `plain`: the
// reference cast through the recorded method, then the dereference.
std::string value_text(const IrExpression& expression, std::string plain);

// The operand text of an expression whose value text is `value`: through the
// recorded conversion operator or the SDK's string-operand function.
std::string operand_text(const IrExpression& expression, std::string value);

} // namespace ZOQ::Compiler
