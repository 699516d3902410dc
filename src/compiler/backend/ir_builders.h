#pragma once

// Builders of IR expressions for the back end's tests and sample programs.

#include "backend/ir_records.h"

#include <string>
#include <vector>

namespace ZOQ::Compiler::ir_build {

inline IrExpression expression(IrExpressionKind kind, std::string text = {}, std::vector<IrExpression> operands = {}) {
    IrExpression result;
    result.kind = kind;
    result.text = std::move(text);
    result.operands = std::move(operands);
    return result;
}

inline IrExpression name(std::string text) { return expression(ir_identifier, std::move(text)); }
inline IrExpression number(std::string text) { return expression(ir_number, std::move(text)); }

} // namespace ZOQ::Compiler::ir_build
