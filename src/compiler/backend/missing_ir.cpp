#include "backend/missing_ir.h"

#include <stdexcept>

namespace ZOQ::Compiler {

void throw_missing_ir(const std::string& what) {
    throw std::logic_error("internal compiler error: no ZOQ IR for " + what);
}

const IrExpression& ir_operand(const IrExpression& expression, size_t position) {
    if (position >= expression.operands.size())
        throw_missing_ir("operand " + std::to_string(position) + " of an expression of kind " +
                         std::to_string(int32_t(expression.kind)));
    return expression.operands[position];
}

} // namespace ZOQ::Compiler
