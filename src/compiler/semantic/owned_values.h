#pragma once

#include <string>

#include "semantic/semantic_type.h"

namespace ZOQ::Compiler {

struct CompilationModel;
struct ExprResult;

// A primitive or enum value; handles and arrays are objects.
bool is_primitive_or_enum_value(const SemanticType& type, const std::string& scope, const CompilationModel& model);

// The wrapper of an argument for a written reference to an object (not a string) given a handle or
// a temporary: "::zoq_argument_object", the object the handle holds or the temporary itself, which
// C++ binds to no such reference; else empty.
std::string argument_object_wrapper(const ExprResult& value, const SemanticType& type, const std::string& scope,
                                    const CompilationModel& model);

// The C++ type of a value as seen from `scope`, with the SDK wrappers:
// "::zoq_array<::zoq_handle<const ::ns::C>>", "const int".
std::string scoped_cpp_type_text(const SemanticType& type, const std::string& scope, const CompilationModel& model);

// The holder under which a value of the type is passed as an owned copy:
// "::zoq_owned_value<T>" (", true>" for a writable &in copy), the plain C++
// type for a writable copy of an engine value type, else empty.
std::string owned_value_type_text(const SemanticType& type, const std::string& scope, const CompilationModel& model);

// The C++ type of a handle parameter that a null argument is written as, so that C++ calls the
// overload the analysis chose; empty for other arguments and parameters.
std::string null_argument_type_text(const SemanticType& argument, const SemanticType& parameter,
                                    const std::string& scope, const CompilationModel& model);

// The wrapper through which a constructor of the parameter's script class builds the argument:
// the owned copy `owned` (owned_value_type_text) built in place, else a temporary object that an
// input reference sees until the end of the call's statement.
std::string constructed_argument_wrapper(const SemanticType& parameter, const std::string& owned,
                                         const std::string& scope, const CompilationModel& model);

} // namespace ZOQ::Compiler
