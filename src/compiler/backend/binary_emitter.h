#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "backend/ir_records.h"

namespace ZOQ::Compiler {

struct GenerationContext;

// A binary expression (kind 6): assignments, identity, arithmetic, bitwise,
// logical and comparison operators, with the operand order pinned where the
// record asks for it.
std::string emit_binary_expression(const IrExpression& expression, GenerationContext& context);

// `operation` (a function object of the two) applied to the operands,
// the left one evaluated first.
std::string emit_ordered_operands(const IrExpression& expression, const std::string& operation,
                                  GenerationContext& context);

// A real `value` on an integer `target` of a compound assignment: the operation runs on reals and its
// result is stored as an assignment converts a real.
bool is_real_into_integer(const IrExpression& target, const IrExpression& value);

// The SDK function of an operator that C++ does not spell as the script
// means it ("::zoq_divide" for "/" and "/="); empty for the others.
std::string operator_helper_name(int32_t token_kind);

// "std::decay_t<type>(text)", or `text` without a type.
std::string emit_decay_copy(const std::string& text, const std::string& type);

// "zoq_call_reversed(zoq_reversed_arguments{arguments}, lambda)": `lambda` takes the arguments,
// which are evaluated from the last to the first, in their written order.
std::string emit_reversed_call(const std::string& arguments, const std::string& lambda);

// The left operand of a binary operator when it is one too, so that the two
// continue a left-associative chain (a + b - c * d), each written as an
// operator or helper call of its two operand texts; null for anything else.
const IrExpression* chain_continuation(const IrExpression& expression);

// Whether evaluating the expression may change state (it calls, assigns or steps).
bool changes_state(const IrExpression& expression);

// `lambda` called with `arguments` in its parameter order. They are evaluated from the last to the
// first when one of `operands` changes state; otherwise the order cannot show.
std::string emit_last_first_call(const std::string& lambda, const std::vector<std::string>& arguments,
                                 std::initializer_list<const IrExpression*> operands);

} // namespace ZOQ::Compiler
