#pragma once

#include "registry/api_rows.h"

#include <optional>
#include <string>
#include <string_view>

namespace ZOQ::Compiler {

// A script declaration "ret name(type name = default, ...)" split into the
// row's return type, name and parameters; texts keep their spacing. A
// destructor's name is "~" and the type name. Nothing
// when the text is not of that shape.
std::optional<ApiFunction> parse_function_declaration(std::string_view declaration);

// One parameter "type name" or "type name = default"; nothing when the text
// is not of that shape.
std::optional<ApiParameter> parse_parameter_declaration(std::string_view parameter);

// The row's declaration in the same notation; inverse of the parser.
std::string format_function_declaration(const ApiFunction& row);

} // namespace ZOQ::Compiler
