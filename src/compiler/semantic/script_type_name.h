#pragma once

#include <string>

#include "semantic/semantic_type.h"

namespace ZOQ::Compiler {

// The script spelling of a resolved type for messages and declarations
// ("const Foo@[]&in").
std::string script_type_name(const SemanticType& type);

// The element type of an array with the element's own reference mode, or
// the type itself without its array flag.
SemanticType element_type(const SemanticType& type);

} // namespace ZOQ::Compiler
