#include "registry/sdk_identifiers.h"

#include "registry/sdk_texts.h"

#include <algorithm>
#include <array>

namespace ZOQ::Compiler {

const std::unordered_set<std::string>& sdk_identifier_set() {
    static const std::unordered_set<std::string> words = [] {
        std::unordered_set<std::string> result;
        for (const SdkText& text : sdk_texts())
            if (text.path.starts_with("api/")) collect_sdk_identifiers(text.bytes, result);
        return result;
    }();
    return words;
}

const std::unordered_set<std::string>& api_header_identifier_set() {
    static const std::unordered_set<std::string> words = [] {
        static const std::array<std::string_view, 12> headers = {
            "api/zoq.hpp",       "api/zoq_sound.hpp",    "api/zoq_ui.hpp",           "api/zoq_algorithms.hpp",
            "api/zoq_input.hpp", "api/zoq_keycodes.hpp", "api/zoq_window_flags.hpp", "api/zoq_regexp_options.hpp",
            "api/zoq_time.hpp",  "api/zoq_internet.hpp", "api/zoq_physics.hpp",      "api/zoq_bindings.generated.hpp"};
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
