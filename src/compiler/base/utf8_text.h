#pragma once

#include <string_view>

namespace ZOQ::Compiler {

// True when `text` is well-formed UTF-8: no stray continuation bytes, no
// overlong forms, no surrogates, nothing past U+10FFFF.
bool valid_utf8(std::string_view text);

} // namespace ZOQ::Compiler
