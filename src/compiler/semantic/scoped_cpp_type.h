#pragma once

#include <string>

#include "semantic/semantic_type.h"

namespace ZOQ::Compiler {

class Expr;
struct CompilationModel;

// The C++ type of a type seen from a scope, with the SDK's array and handle
// wrappers: "::zoq_handle<const ::n::C>", "::zoq_array<int>".
std::string scoped_cpp_type_text(const SemanticType& type, const std::string& scope, const CompilationModel& model);

// A void placeholder passed to an &out parameter gets the C++ type of the
// temporary that takes the output, and a result of that type.
void record_discarded_out_argument(Expr* argument, const SemanticType& parameter, const std::string& scope,
                                   CompilationModel& model);

// The holder of a value passed to a parameter of the type: empty when the
// type needs none, "::zoq_owned_value<T>" for an object value, and
// "::zoq_owned_value<T, true>" for a writable copy (a non-const &in).
std::string owned_value_type_text(const SemanticType& type, const std::string& scope, const CompilationModel& model);

} // namespace ZOQ::Compiler
