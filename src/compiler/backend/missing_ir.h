#pragma once

#include <cstddef>
#include <string>

#include "backend/ir_records.h"

namespace ZOQ::Compiler {

// A record the lowering should have made is missing: a compiler defect,
// thrown as std::logic_error("internal compiler error: no ZOQ IR for " + what)
// and reported by program generation as an error diagnostic.
[[noreturn]] void throw_missing_ir(const std::string& what);

// Operand `position` of an expression, for emitters that rely on the shape the
// lowering gives each kind; throws the missing-IR error when it is absent.
const IrExpression& ir_operand(const IrExpression& expression, size_t position);

} // namespace ZOQ::Compiler
