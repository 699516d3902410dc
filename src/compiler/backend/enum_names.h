#pragma once

#include <string>

#include "backend/program_declarations.h"

namespace ZOQ::Compiler {

struct GenerationContext;

// Appends the zoq_enum_names specialisation through which the program prints
// values of a script enum by name; nothing for a typedef or funcdef.
// `cpp_prefix` is the C++ namespace path of the declaration, each part
// followed by "::" (empty at top level; a class adds nothing).
void emit_enum_names(std::string& out, const TypeDeclaration& type, const std::string& cpp_prefix,
                     GenerationContext& context);

} // namespace ZOQ::Compiler
