#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "frontend/preprocessor.h"

namespace ZOQ::Compiler {

// Carries out one pragma line (comments stripped, trimmed, "#pragma" first).
void handle_pragma(PreprocessorContext& context, PreprocessResult& result, const std::filesystem::path& file,
                   int32_t line, const std::string& pragma_line);

// The words, names, numbers and literals of the text (one double quote
// dropped at each end of a token) joined by single spaces; operators are
// left out. Empty when the text does not lex.
std::string pragma_words(const std::string& text);

bool has_parent_component(const std::filesystem::path& path);

} // namespace ZOQ::Compiler
