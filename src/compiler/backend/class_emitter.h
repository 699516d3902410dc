#pragma once

#include <string>

#include "backend/program_declarations.h"

namespace ZOQ::Compiler {

struct GenerationContext;

// One script class or interface as one C++ class: head and bases, the script
// members, two-phase construction, operator and conversion members, and the
// finalisation and collector hooks. Ends with "};" and no line feed.
std::string emit_script_class(const ClassDeclaration& declaration, GenerationContext& context);

// The class's creating constructor, destructor, default and copying constructors that its text only
// declares, defined out of the class ("inline" unless the context writes unit definitions), each on a
// line, then an empty line; empty for interfaces and declarations.
std::string emit_class_construction_definitions(const ClassDeclaration& declaration, GenerationContext& context);

// The name a generated member calls a method by: its own C++ method name
// (conversions), else the C++ identifier of its script name.
std::string method_calling_name(const IrFunction& method);

} // namespace ZOQ::Compiler
