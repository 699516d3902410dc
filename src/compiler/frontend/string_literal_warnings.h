#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace ZOQ::Compiler {

// Position of a string constant as stamped on its token: file, line, column.
using StringLiteralPosition = std::tuple<std::string, int32_t, int32_t>;

// Decoding warnings of string constants, kept for the whole process: the
// lexer fills the table and the expression compiler reports the entries
// when it compiles the constant at that position.
std::map<StringLiteralPosition, std::vector<std::string>>& string_literal_warnings();

} // namespace ZOQ::Compiler
