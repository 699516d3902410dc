#pragma once

#include <string>
#include <string_view>

namespace ZOQ::Compiler {

// The text with the ASCII letters A-Z made lower case; other bytes unchanged.
std::string lower_ascii(std::string_view text);

} // namespace ZOQ::Compiler
