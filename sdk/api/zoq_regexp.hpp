// ZOQ SDK: Regular-expression functions.
#pragma once

#include <regex>

namespace zoq_regexp_detail {

// ECMAScript syntax; RE_CASELESS and RE_MULTILINE map to the grammar's flags.
inline std::regex compile(const string& pattern, int options) {
    std::regex::flag_type flags = std::regex::ECMAScript;
    if (options & RE_CASELESS) flags |= std::regex::icase;
    if (options & RE_MULTILINE) flags |= std::regex::multiline;
    try {
        return std::regex(pattern.str(), flags);
    } catch (const std::regex_error&) {
        zoq_raise("invalid regular expression: " + pattern.str());
    }
}

// Runs a match, turning the library's complexity and stack errors into script exceptions.
template <class Run>
auto run(Run&& body) -> decltype(body()) {
    try {
        return body();
    } catch (const std::regex_error&) {
        zoq_raise("the regular expression is too complex for the text");
    }
}

inline std::regex_constants::match_flag_type match_flags(int options) {
    std::regex_constants::match_flag_type flags = std::regex_constants::match_default;
    if (options & RE_ANCHORED) flags |= std::regex_constants::match_continuous;
    if (options & RE_NOT_BOL) flags |= std::regex_constants::match_not_bol;
    if (options & RE_NOT_EOL) flags |= std::regex_constants::match_not_eol;
    return flags;
}

} // namespace zoq_regexp_detail

// True when the whole text matches the pattern.
inline bool regexp_match(const string& text, const string& pattern, int options = RE_UTF8) {
    const std::regex expression = zoq_regexp_detail::compile(pattern, options);
    return zoq_regexp_detail::run([&] {
        return std::regex_match(text.str(), expression, zoq_regexp_detail::match_flags(options));
    });
}

// True when the pattern matches somewhere in the text.
inline bool regexp_search(const string& text, const string& pattern, int options = RE_UTF8) {
    const std::regex expression = zoq_regexp_detail::compile(pattern, options);
    return zoq_regexp_detail::run([&] {
        return std::regex_search(text.str(), expression, zoq_regexp_detail::match_flags(options));
    });
}

// Every match replaced; "$1" and "$&" in the replacement name the groups.
inline string regexp_replace(const string& text, const string& pattern, const string& replacement,
                             int options = RE_UTF8) {
    const std::regex expression = zoq_regexp_detail::compile(pattern, options);
    return zoq_regexp_detail::run([&] {
        return string(std::regex_replace(text.str(), expression, replacement.str(),
                                         zoq_regexp_detail::match_flags(options)));
    });
}
