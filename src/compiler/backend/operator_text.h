#pragma once

#include <cstdint>
#include <string>

namespace ZOQ::Compiler {

// C++ spelling of a binary operator's token kind; empty for kinds without
// one ("^^", "**" and "**=" among them).
std::string ir_operator_spelling(int32_t token_kind);

// The two-operand operator a compound assignment applies ("+" for "+=",
// ">>>" for ">>>="); other kinds as ir_operator_spelling.
std::string compound_operator_text(int32_t token_kind);

} // namespace ZOQ::Compiler
