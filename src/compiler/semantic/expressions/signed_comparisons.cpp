/*
 * Warns when a comparison mixes a signed and an unsigned integer, and then has a signed constant
 * operand checked for a change of sign against the type of the other side.
 */
#include "semantic/expressions/signed_comparisons.h"

#include "frontend/ast.h"
#include "registry/compiler_options.h"
#include "semantic/analysis_context.h"
#include "semantic/compilation_model.h"
#include "semantic/expressions/implicit_conversion.h"
#include "semantic/numeric_types.h"
#include "semantic/statement_flow.h"

namespace ZOQ::Compiler {

void check_signed_unsigned_comparison(const AnalysisContext& context, const BinaryExpr& binary, const ExprResult& left,
                                      const ExprResult& right, CompilationModel& model) {
    if (compiler_options().compiler_warnings == 0) return;
    // Only plain values are compared as numbers, so a handle or an array on either side ends the
    // check.
    for (const ExprResult* side : {&left, &right})
        if (side->type.is_handle || side->type.is_array) return;
    int32_t width = 0;
    bool left_unsigned = false, right_unsigned = false;
    if (!integer_type_range(left.type.name, width, left_unsigned) ||
        !integer_type_range(right.type.name, width, right_unsigned) || left_unsigned == right_unsigned)
        return;
    const std::optional<int32_t> left_top = constant_top_bit(model, binary.left.get());
    const std::optional<int32_t> right_top = constant_top_bit(model, binary.right.get());
    // A constant with a clear top bit, like the 5 in "5 <= u", has the same value signed and
    // unsigned.
    if ((left_top && *left_top == 0) || (right_top && *right_top == 0)) return;

    const SourcePosition at = binary_operator_position(binary);
    const int32_t line = at.line, column = at.column;
    report_warning(model, binary.file.empty() ? context_file(context) : binary.file.str(), line, column,
                   "Signed/Unsigned mismatch");
    // Picks the signed constant: for "u != -1" that is the right operand, checked against uint.
    if (!left_top || left_unsigned) {
        if (right_top && !right_unsigned)
            check_constant_narrowing(context, binary.right.get(), right, left.type, model, true, line, column);
    } else {
        check_constant_narrowing(context, binary.left.get(), left, right.type, model, true, line, column);
    }
}

} // namespace ZOQ::Compiler
