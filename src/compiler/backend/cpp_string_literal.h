#pragma once

#include <string>
#include <string_view>

namespace ZOQ::Compiler {

struct GenerationContext;

// The bytes as a quoted C++ string literal: backslash and double quote
// escaped, bytes below 0x20 and 0x7F as three-digit octal escapes, the rest
// unchanged.
std::string quoted_cpp_bytes(std::string_view bytes);

// The bytes a narrow C++ string literal stands for, without the terminating
// NUL: adjacent quoted pieces are joined; simple, octal, hexadecimal and
// universal-character escapes are decoded (the last to UTF-8).
std::string unquoted_cpp_bytes(std::string_view quoted);

// The C++ expression of a string with these bytes: the quoted literal, made
// protected in release builds.
std::string cpp_string_literal(std::string_view bytes, GenerationContext& context);

} // namespace ZOQ::Compiler
