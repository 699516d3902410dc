#include "registry/sdk_identifiers.h"

#include "registry/sdk_texts.h"

#include <algorithm>
#include <array>

namespace ZOQ::Compiler {

namespace {

bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_word_char(char c) { return is_letter(c) || (c >= '0' && c <= '9') || c == '_'; }
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

void collect_line_identifier(std::string_view line, std::unordered_set<std::string>& words) {
    if (line.empty() || !(is_letter(line[0]) || line[0] == '#' || line[0] == '_'))
        return;
    if (line.starts_with("#define ")) {
        size_t end = 8;
        while (end < line.size() && is_word_char(line[end]))
            ++end;
        if (end > 8)
            words.emplace(line.substr(8, end - 8));
        return;
    }
    size_t end = line.find_first_of("=(;{[");
    if (end == std::string_view::npos)
        return;
    while (end > 0 && is_space(line[end - 1]))
        --end;
    size_t begin = end;
    while (begin > 0 && is_word_char(line[begin - 1]))
        --begin;
    if (begin < end)
        words.emplace(line.substr(begin, end - begin));
}

} // namespace

void collect_sdk_identifiers(std::string_view text, std::unordered_set<std::string>& words) {
    for (size_t i = 0; i < text.size();) {
        if (!is_letter(text[i]) && text[i] != '_') {
            ++i;
            continue;
        }
        size_t end = i;
        while (end < text.size() && is_word_char(text[end]))
            ++end;
        words.emplace(text.substr(i, end - i));
        i = end;
    }
}

void collect_api_header_identifiers(std::string_view text, std::unordered_set<std::string>& words) {
    while (!text.empty()) {
        const size_t end = text.find('\n');
        collect_line_identifier(text.substr(0, end), words);
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(end + 1);
    }
}

const std::unordered_set<std::string>& sdk_identifier_set() {
    static const std::unordered_set<std::string> words = [] {
        std::unordered_set<std::string> result;
        for (const SdkText& text : sdk_texts())
            if (text.path.starts_with("api/"))
                collect_sdk_identifiers(text.bytes, result);
        return result;
    }();
    return words;
}

const std::unordered_set<std::string>& api_header_identifier_set() {
    static const std::unordered_set<std::string> words = [] {
        static const std::array<std::string_view, 12> headers = {
            "api/zoq.hpp", "api/zoq_sound.hpp", "api/zoq_ui.hpp", "api/zoq_algorithms.hpp",
            "api/zoq_input.hpp", "api/zoq_keycodes.hpp", "api/zoq_window_flags.hpp", "api/zoq_regexp_options.hpp",
            "api/zoq_time.hpp", "api/zoq_internet.hpp", "api/zoq_physics.hpp", "api/zoq_bindings.generated.hpp"};
        std::unordered_set<std::string> result;
        for (const SdkText& text : sdk_texts())
            if (std::find(headers.begin(), headers.end(), text.path) != headers.end())
                collect_api_header_identifiers(text.bytes, result);
        return result;
    }();
    return words;
}

bool is_sdk_identifier(const std::string& word) { return sdk_identifier_set().contains(word); }

bool is_api_header_identifier(const std::string& word) { return api_header_identifier_set().contains(word); }

} // namespace ZOQ::Compiler
