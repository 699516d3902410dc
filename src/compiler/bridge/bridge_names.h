#pragma once

#include <string>

namespace ZOQ::Compiler {

// "opAdd", "opCmp", ...: "op" and an upper-case letter.
bool is_operator_name(const std::string& name);

// The part of a qualified name after its last "::".
std::string last_name_component(const std::string& name);

// Removes a leading "const " and the blanks after it; true when there was one.
bool strip_const_prefix(std::string& text);

} // namespace ZOQ::Compiler
