#pragma once

#include <string_view>

#include "frontend/token.h"

namespace ZOQ::Compiler {

// The kind of a reserved word, or `identifier` when the word is not one.
// Exact and case-sensitive.
TokenKind keyword_kind(std::string_view word);

} // namespace ZOQ::Compiler
