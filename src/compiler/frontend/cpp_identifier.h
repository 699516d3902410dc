#pragma once

#include <string>
#include <string_view>

namespace ZOQ::Compiler {

// The C++ spelling of a script name: C++ keywords and names the C library
// declares globally get the prefix "zoq_identifier_"; the qualifier of a
// name with "::" is spelled as its mangled namespace path.
std::string to_cpp_identifier(std::string_view name);

} // namespace ZOQ::Compiler
