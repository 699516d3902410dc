#pragma once

#include <string>

namespace ZOQ::Compiler {

// True for a real-number literal: digits with a "." and/or an exponent,
// optionally ending in "f" or "F". Texts with a "0b", "0d", "0o" or "0x"
// prefix are not real literals.
bool parse_real_literal(const std::string& text, double& value, bool& float_suffix);

} // namespace ZOQ::Compiler
