#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "semantic/expr_result.h"

namespace ZOQ::Compiler {

struct CompilationModel;

// A method of an array, grid, weak reference, string, any, dictionary or
// async object: fills `result` (its type, kind method and the label
// "zoq_intrinsic_<family>_<operation>" as symbol) and returns true. False
// leaves `result` alone.
bool compile_intrinsic_method(const SemanticType& object_type, const std::string& method,
                              const std::vector<ExprResult>& arguments, ExprResult& result);

// True when the object's type has an intrinsic method of that name, whatever its arguments.
bool names_intrinsic_method(const SemanticType& object_type, const std::string& method);

// Holds primitive, string and null arguments of a string method against the
// declarations of the string type: 0 accepted (or not held), 1 no
// declaration fits, 2 several fit equally well, 3 the string is const and
// every declaration of the name changes it. `chosen` receives the
// parameter types of the declaration that fits.
int32_t check_string_method_signatures(const std::string& method, const std::vector<ExprResult>& arguments,
                                       const CompilationModel& model, std::vector<SemanticType>* chosen = nullptr,
                                       bool const_string = false);

} // namespace ZOQ::Compiler
