#pragma once

#include <string>

#include "backend/program_declarations.h"

namespace ZOQ::Compiler {

struct GenerationContext;

// The in-class declaration of one method: the construction function and C++
// constructor of a constructor, the virtual destructor and finalisation
// function of a destructor, else the method itself, with default arguments.
// Further lines begin with four blanks; no final line feed.
std::string emit_member_declaration(const IrFunction& method, const ClassDeclaration& owner,
                                    GenerationContext& context);

// An override of an interface method that only the base chain implements: it calls the base's.
std::string emit_base_forwarding_override(const IrFunction& method, const std::string& base,
                                          GenerationContext& context);

} // namespace ZOQ::Compiler
