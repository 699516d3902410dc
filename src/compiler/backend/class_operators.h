#pragma once

#include <string>

#include "backend/program_declarations.h"

namespace ZOQ::Compiler {

// The C++ operators that forward to the script's operator methods.
std::string emit_operator_members(const ClassDeclaration& declaration);

// A class that declares opAssign for other types only, and has no copy assignment of its own.
bool deletes_copy_assignment(const ClassDeclaration& declaration);

// The C++ conversion operator for a conversion method's return type: a const
// value converts as the value ("operator double", the name conversions call).
std::string conversion_operator_type(std::string type);

// Conversion operators for opImplConv and opConv, the generic arithmetic
// conversion and the conversion type alias.
std::string emit_conversion_members(const ClassDeclaration& declaration);

// An int overload beside a method taking int64 where an overload taking a
// real number would make an integer literal argument ambiguous in C++.
std::string emit_integer_literal_overloads(const ClassDeclaration& declaration);

} // namespace ZOQ::Compiler
