#pragma once

#include <string>

#include "backend/ir_records.h"

namespace ZOQ::Compiler {

struct GenerationContext;

// Variables outside function bodies (globals, class fields) and local
// declarations, from their kind-14 records.

// The C++ name of a global: "zoq_global_" + name for C library names.
std::string global_cpp_name(const IrStatement& variable);

std::string emit_global_declaration(const IrStatement& variable);

// " ::zoq_release_global(::path::name);" for a global of namespace `path`
// (script names joined by "::", empty at the top).
std::string emit_global_release(const std::string& path, const IrStatement& variable);
std::string emit_global_definition(const IrStatement& variable, GenerationContext& context);
std::string emit_field_declaration(const IrStatement& field);
std::string emit_field_copy(const IrStatement& field);

enum class FieldPhase { default_phase, explicit_phase };

// The field's statement for `phase`, empty when the field belongs to the other.
std::string emit_field_initializer(const IrStatement& field, FieldPhase phase, const std::string& phase_text,
                                   GenerationContext& context);

// "::zoq_native_template_factory<V>(F)(", F the protected factory declaration.
std::string emit_template_factory(const IrStatement& variable, const std::string& value_type,
                                  GenerationContext& context);

std::string emit_local_variable(const IrStatement& variable, GenerationContext& context);
std::string emit_local_initializer(const IrStatement& variable, GenerationContext& context);
std::string emit_constructor_argument(const IrStatement& variable, size_t argument, GenerationContext& context);

} // namespace ZOQ::Compiler
