#pragma once

// Calls, constructions, template factories and members reached with "::".

#include <string>

#include "backend/ir_records.h"

namespace ZOQ::Compiler {

struct GenerationContext;

// A call (kind 4) as the analysis resolved it: callee, argument order and
// defaults, wrappers, reversed evaluation, &out resets and print views.
std::string emit_call_expression(const IrExpression& call, GenerationContext& context);

// A member access written with "::" (kind 3).
std::string emit_qualified_member_text(const IrExpression& member, GenerationContext& context);

// The C++ name of a member: "delete_key" for "delete".
std::string cpp_member_name(const IrExpression& member);
// ... as a field: qualified by its class where a method of a derived class hides it.
std::string cpp_field_name(const IrExpression& member);

} // namespace ZOQ::Compiler
