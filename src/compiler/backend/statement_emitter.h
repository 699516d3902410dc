#pragma once

#include <string>

#include "backend/ir_records.h"

namespace ZOQ::Compiler {

struct GenerationContext;

// The C++ text of one lowered statement, recursively; throws the missing-IR
// error for a switch case outside its switch or an unsupported record.
std::string emit_statement(const IrStatement& statement, GenerationContext& context);

// "{ " + line mapping + statement + " }".
std::string emit_nested_statement(const IrStatement& statement, GenerationContext& context);

} // namespace ZOQ::Compiler
