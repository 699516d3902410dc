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

} // namespace ZOQ::Compiler
