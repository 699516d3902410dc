#pragma once

#include <string>
#include <string_view>

namespace ZOQ::Compiler {

// Space, tab, line feed, vertical tab, form feed or carriage return.
bool is_space(char c);
// ASCII letter, digit or "_".
bool is_word_char(char c);

std::string trim_spaces(std::string_view text);

// The line without its comments; a block comment becomes one space.
// `in_block_comment` carries the block-comment state from line to line.
std::string strip_comments(std::string_view line, bool& in_block_comment);

// The longest run of word characters at `position`; `position` moves past it.
std::string_view take_word(std::string_view text, size_t& position);
// Moves `position` past white space.
void skip_spaces(std::string_view text, size_t& position);

} // namespace ZOQ::Compiler
