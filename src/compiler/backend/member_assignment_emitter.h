#pragma once

// Assignments to targets that are not plain variables: names behind accessor
// functions, members of objects (a field or a property as the analysis found,
// else decided by the C++ compiler), statically qualified members, and elements
// set through setters or of a script string.

#include <cstdint>
#include <string>

#include "backend/ir_records.h"

namespace ZOQ::Compiler {

struct GenerationContext;

// `op` (a token kind) on `target`, read through `name_text` and written by
// calling `setter_name`; the value of the expression is void.
std::string emit_accessor_assignment(const IrExpression& target, const std::string& name_text,
                                     const std::string& setter_name, int32_t op, const IrExpression& right,
                                     GenerationContext& context);

std::string emit_member_assignment(const IrExpression& member, int32_t op, const IrExpression& right,
                                   GenerationContext& context);

// "=" to an element of `right`'s value text; empty when the plain subscript assignment serves.
std::string emit_index_assignment(const IrExpression& index, const IrExpression& right, const std::string& value,
                                  GenerationContext& context);

} // namespace ZOQ::Compiler
