#pragma once

#include <string>

#include "backend/program_declarations.h"

namespace ZOQ::Compiler {

struct GenerationContext;

// One script class or interface as one C++ class: head and bases, the script
// members, two-phase construction, operator and conversion members, and the
// finalisation and collector hooks. Ends with "};" and no line feed.
std::string emit_script_class(const ClassDeclaration& declaration, GenerationContext& context);

// The name a generated member calls a method by: its own C++ method name
// (conversions), else the C++ identifier of its script name.
std::string method_calling_name(const IrFunction& method);

} // namespace ZOQ::Compiler
