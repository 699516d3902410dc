#pragma once

#include <string>
#include <string_view>

namespace ZOQ::Compiler {

struct GenerationContext;

// The bytes as a quoted C++ string literal: backslash and double quote
// escaped, bytes below 0x20 and 0x7F as three-digit octal escapes, the rest
// unchanged.
std::string quoted_cpp_bytes(std::string_view bytes);

// The C++ expression of a string with these bytes: the quoted literal, made
// protected in release builds.
std::string cpp_string_literal(std::string_view bytes, GenerationContext& context);

} // namespace ZOQ::Compiler
