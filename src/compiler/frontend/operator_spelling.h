#pragma once

#include "frontend/token.h"

namespace ZOQ::Compiler {

// The script spelling of an operator token ("+=", ">>>", "is"); "?" for a
// kind that is no operator.
const char* operator_spelling(TokenKind kind);

} // namespace ZOQ::Compiler
