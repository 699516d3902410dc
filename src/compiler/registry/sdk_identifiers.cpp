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
        // zoq.hpp, the parts it includes in order, and the other API headers.
        static constexpr std::array<std::string_view, 29> headers = {"api/zoq.hpp",
                                                                     "api/zoq_basics.hpp",
                                                                     "api/zoq_string.hpp",
                                                                     "api/zoq_execution.hpp",
                                                                     "api/zoq_handles.hpp",
                                                                     "api/zoq_owned_values.hpp",
                                                                     "api/zoq_arithmetic.hpp",
                                                                     "api/zoq_arrays.hpp",
                                                                     "api/zoq_dynamic_values.hpp",
                                                                     "api/zoq_class_support.hpp",
                                                                     "api/zoq_printing.hpp",
                                                                     "api/zoq_characters.hpp",
                                                                     "api/zoq_foreach.hpp",
                                                                     "api/zoq_delegates.hpp",
                                                                     "api/zoq_protected_literals.hpp",
                                                                     "api/zoq_packs.hpp",
                                                                     "api/zoq_start_up.hpp",
                                                                     "api/zoq_engine_objects.hpp",
                                                                     "api/zoq_sound.hpp",
                                                                     "api/zoq_ui.hpp",
                                                                     "api/zoq_algorithms.hpp",
                                                                     "api/zoq_input.hpp",
                                                                     "api/zoq_keycodes.hpp",
                                                                     "api/zoq_window_flags.hpp",
                                                                     "api/zoq_regexp_options.hpp",
                                                                     "api/zoq_time.hpp",
                                                                     "api/zoq_internet.hpp",
                                                                     "api/zoq_physics.hpp",
                                                                     "api/zoq_bindings.generated.hpp"};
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
