/*
 * Cuts script lines into the pieces the preprocessor works on. strip_comments carries a flag
 * between calls, so the lines of a file must be passed in order with the same flag. take_word and
 * skip_spaces advance a position owned by the caller, who can alternate them over one text.
 */
#include "frontend/preprocess_text.h"

namespace ZOQ::Compiler {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

bool is_word_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

std::string trim_spaces(std::string_view text) {
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && is_space(text[begin])) ++begin;
    while (end > begin && is_space(text[end - 1])) --end;
    return std::string(text.substr(begin, end - begin));
}

std::string strip_comments(std::string_view line, bool& in_block_comment) {
    if (!in_block_comment && line.find('/') == std::string_view::npos) return std::string(line);
    std::string out;
    out.reserve(line.size());
    // Local on purpose of the rules here: an open quote ends with the line, and only block
    // comments carry over.
    char quote = 0;
    for (size_t i = 0; i < line.size(); ++i) {
        char c = line[i];
        char next = i + 1 < line.size() ? line[i + 1] : 0;
        if (in_block_comment) {
            if (c == '*' && next == '/') {
                in_block_comment = false;
                out += ' ';
                ++i;
            }
        } else if (quote) {
            out += c;
            if (c == '\\' && i + 1 < line.size())
                out += line[++i];
            else if (c == quote)
                quote = 0;
        } else if (c == '/' && next == '/') {
            break;
        } else if (c == '/' && next == '*') {
            in_block_comment = true;
            out += ' ';
            ++i;
        } else {
            out += c;
            if (c == '"' || c == '\'') quote = c;
        }
    }
    return out;
}

// At a non-word character the result is empty and the position stays. The view points into the
// storage behind the text.
std::string_view take_word(std::string_view text, size_t& position) {
    size_t begin = position;
    while (position < text.size() && is_word_char(text[position])) ++position;
    return text.substr(begin, position - begin);
}

void skip_spaces(std::string_view text, size_t& position) {
    while (position < text.size() && is_space(text[position])) ++position;
}

} // namespace ZOQ::Compiler
