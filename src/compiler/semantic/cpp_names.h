#pragma once

#include <string>

namespace ZOQ::Compiler {

struct FunctionInfo;

// A name of the C, POSIX or C math library or of an engine function, or an
// engine name that a module namespace moves.
bool collides_with_c_library_name(const std::string& name);

// The qualified C++ name of a function, with a leading "::"; a free function
// of the global namespace named like a library function becomes
// "::zoq_function_" + name.
std::string function_cpp_name(const FunctionInfo& function);

// The C++ name of a global variable, without leading "::"; a last part named
// like a C, POSIX or math library name becomes "zoq_global_" + part.
std::string global_variable_cpp_name(const std::string& qualified_name);

} // namespace ZOQ::Compiler
