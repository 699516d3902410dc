#pragma once

#include <string>

#include "backend/ir_records.h"

namespace ZOQ::Compiler {

struct GenerationContext;

// A script lambda (kind 13) as a C++ lambda without captures, its body with
// a frame, entry and exit ticks and the source-function attribute.
std::string emit_lambda(const IrExpression& lambda, GenerationContext& context);

} // namespace ZOQ::Compiler
