#include "registry/sdk_identifiers.h"

namespace ZOQ::Compiler {

namespace {

bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_word_char(char c) { return is_letter(c) || (c >= '0' && c <= '9') || c == '_'; }
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

void collect_line_identifier(std::string_view line, std::unordered_set<std::string>& words) {
    if (line.empty() || !(is_letter(line[0]) || line[0] == '#' || line[0] == '_')) return;
    if (line.starts_with("#define ")) {
        size_t end = 8;
        while (end < line.size() && is_word_char(line[end])) ++end;
        if (end > 8) words.emplace(line.substr(8, end - 8));
        return;
    }
    size_t end = line.find_first_of("=(;{[");
    if (end == std::string_view::npos) return;
    while (end > 0 && is_space(line[end - 1])) --end;
    size_t begin = end;
    while (begin > 0 && is_word_char(line[begin - 1])) --begin;
    if (begin < end) words.emplace(line.substr(begin, end - begin));
}

} // namespace

void collect_sdk_identifiers(std::string_view text, std::unordered_set<std::string>& words) {
    for (size_t i = 0; i < text.size();) {
        if (!is_letter(text[i]) && text[i] != '_') {
            ++i;
            continue;
        }
        size_t end = i;
        while (end < text.size() && is_word_char(text[end])) ++end;
        words.emplace(text.substr(i, end - i));
        i = end;
    }
}

void collect_api_header_identifiers(std::string_view text, std::unordered_set<std::string>& words) {
    while (!text.empty()) {
        const size_t end = text.find('\n');
        collect_line_identifier(text.substr(0, end), words);
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
}

} // namespace ZOQ::Compiler
