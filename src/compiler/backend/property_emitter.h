#pragma once

// Member reads: a field, a property read through its get_ accessor (as the
// analysis found), or a method bound as a delegate; indexed properties and
// indices into a member's value. Where the analysis knows no member, C++
// decides at compile time with the object reached as `zoq_object`.

#include <string>

#include "backend/ir_records.h"

namespace ZOQ::Compiler {

struct GenerationContext;

// A member access written with "." (kind 3).
std::string emit_member_access(const IrExpression& member, GenerationContext& context);

// "++" or "--" on a member: through the accessors when the object has both,
// else on the member itself.
std::string emit_property_increment(const IrExpression& member, const std::string& op, bool prefix,
                                    GenerationContext& context);

// A property given to an output parameter: a variable of the written type that the set accessor
// takes at the end of the statement (of the object evaluated once).
std::string emit_property_slot(const IrExpression& property, GenerationContext& context);

// An index (kind 7) that goes to the member's indexed getter; the index is
// evaluated before the object.
std::string emit_indexed_property(const IrExpression& index, GenerationContext& context);

// An index into the value of a member: the object's indexed getter when it
// has one, else the member's own subscript.
std::string emit_member_index(const IrExpression& index, GenerationContext& context);

// The name after "get_"/"set_": "zoq_field_" + the script name when the
// accessors carry the prefix, else the script name as written.
std::string member_accessor_name(const IrExpression& member);

// A member that the analysis found to be a field or a property (read and written through its
// accessors); C++ decides the others.
bool is_known_member(const IrExpression& member);

// The value of a member of the object text `object`: the field, or what its getter returns, kept
// to the end of the full expression.
std::string emit_member_value(const IrExpression& member, const std::string& object, GenerationContext& context);

// One character of a plain string through a plain two-operand index.
bool is_string_element_access(const IrExpression& index);

} // namespace ZOQ::Compiler
