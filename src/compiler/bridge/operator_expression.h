#pragma once

#include <string>

namespace ZOQ::Compiler {

// The script expression that applies the operator method `name` ("opAdd",
// "opCmp", ...) to `object` and `argument` (empty: no parameter); `type` is
// the target of a conversion operator. Empty when the method has no
// operator form.
std::string operator_expression(const std::string& name, const std::string& object, const std::string& argument,
                                const std::string& type);

} // namespace ZOQ::Compiler
