#pragma once

#include <string>
#include <vector>

#include "frontend/ast_node.h"

namespace ZOQ::Compiler {

// A written type in the two spellings the syntax tree keeps: C++ text
// ("zoq_handle<::Foo>") and script text ("Foo@").
struct TypeText {
    std::string cpp_text;
    std::string script_text;
};

// One use of an array or grid type found while parsing, for the template pass.
struct ArrayTypeUse {
    std::string file;
    SourcePosition position;
    std::string template_name; // "array" for array<T>, "grid" for grid<T>, empty for T[]
    bool in_function_body = false;
    std::string element_script_text;
};

} // namespace ZOQ::Compiler
