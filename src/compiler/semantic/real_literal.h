#pragma once

#include <string>

namespace ZOQ::Compiler {

// The one conversion of a real-number literal's text into a double. Refuses
// (returns false, writes nothing) an empty text, one that starts with neither a
// digit nor ".", the prefixed integer forms "0b", "0d", "0o", "0x" and a text
// without ".", "e" or "E". The text is read up to the end of the number;
// `float_suffix` tells that an "f" or "F" follows it. Up to 15 significant
// digits with a small exponent convert exactly.
bool parse_real_literal(const std::string& text, double& value, bool& float_suffix);

} // namespace ZOQ::Compiler
