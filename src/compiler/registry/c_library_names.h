#pragma once

#include <string>

namespace ZOQ::Compiler {

// A name that the C, POSIX or C math library declares at the global scope,
// or a common C type's name.
bool is_c_library_name(const std::string& name);

} // namespace ZOQ::Compiler
