#pragma once

#include <string>

#include "backend/program_declarations.h"

namespace ZOQ::Compiler {

struct GenerationContext;

// The C++ declaration of an enum (a scoped 32-bit enumeration and its alias),
// a typedef or a funcdef, without a final line feed.
std::string emit_type_declaration(const TypeDeclaration& declaration, GenerationContext& context);

} // namespace ZOQ::Compiler
