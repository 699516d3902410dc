#pragma once

#include <string>
#include <string_view>
#include <unordered_set>

namespace ZOQ::Compiler {

// Names declared by the SDK texts that the script API registry does not list.
bool is_sdk_identifier(const std::string& word);
bool is_api_header_identifier(const std::string& word);
// The two sets themselves, built on first use.
const std::unordered_set<std::string>& sdk_identifier_set();
const std::unordered_set<std::string>& api_header_identifier_set();

// Every word (letter or "_", then word characters) of a text.
void collect_sdk_identifiers(std::string_view text, std::unordered_set<std::string>& words);
// The declared name of each unindented line (a "#define" name, or the word
// before the first of "=(;{[").
void collect_api_header_identifiers(std::string_view text, std::unordered_set<std::string>& words);

} // namespace ZOQ::Compiler
