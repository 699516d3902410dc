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

// One use of an array type found while parsing, for the template pass.
struct ArrayTypeUse {
    std::string file;
    SourcePosition position;
    bool template_form = false; // array<T> rather than T[]
    bool in_function_body = false;
    std::string element_script_text;
};

} // namespace ZOQ::Compiler
