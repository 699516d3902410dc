#pragma once

#include <string>

namespace ZOQ::Compiler {

struct CompilationModel;
struct FunctionInfo;

// A name of the C, POSIX or C math library or of an engine function, or an
// engine name that a module namespace moves.
bool collides_with_c_library_name(const std::string& name);

// Whether C++ gives the qualified name of a free script function another
// meaning: a library name at the global scope, or a namespace of the script.
bool takes_function_name_apart(const CompilationModel& model, const std::string& qualified_name);

// The qualified C++ name of a function, with a leading "::"; a free function
// whose name is taken becomes "zoq_function_" + name in its namespace.
std::string function_cpp_name(const FunctionInfo& function, const CompilationModel& model);

// The C++ name of a script type in its namespace when C++ gives its script
// name another meaning there (a library name, or a namespace of the script
// beside it): "zoq_type_" + name; empty when the script name serves.
std::string type_cpp_name_apart(const CompilationModel& model, const std::string& qualified_name);

// The C++ name of a global variable, without leading "::"; a last part named
// like a C, POSIX or math library name becomes "zoq_global_" + part.
std::string global_variable_cpp_name(const std::string& qualified_name);

// As above, a global beside a namespace of its name becoming "zoq_global_" +
// name too; the second without the namespace path.
std::string global_variable_cpp_name(const std::string& qualified_name, const CompilationModel& model);
std::string global_variable_own_cpp_name(const std::string& qualified_name, const CompilationModel& model);

} // namespace ZOQ::Compiler
