#pragma once

#include <string>

namespace ZOQ::Compiler {

// The exact C++ hexadecimal floating literal of a double, such as
// "0x1.999999999999ap-4"; zero is "0x0p+0" (with "-" for negative zero).
std::string hex_float_literal(double value);

} // namespace ZOQ::Compiler
