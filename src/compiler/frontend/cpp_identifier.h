#pragma once

#include <string>
#include <string_view>

namespace ZOQ::Compiler {

// The C++ spelling of an unqualified script name: C++ keywords and names the
// C library declares globally get the prefix "zoq_identifier_".
std::string to_cpp_identifier(std::string_view name);

} // namespace ZOQ::Compiler
