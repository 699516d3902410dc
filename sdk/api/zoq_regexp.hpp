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

// A replacement text whose "$" signs stand for themselves.
inline std::string literal_format(const std::string& text) {
    std::string escaped;
    for (char c : text) escaped += c == '$' ? std::string("$$") : std::string(1, c);
    return escaped;
}

inline bool matches_whole(const std::string& text, const std::regex& expression, int options) {
    return run([&] { return std::regex_match(text, expression, match_flags(options)); });
}

// A match in `subject` from `offset` on; none when the offset is past the end.
inline bool search(const std::string& subject, uint64 offset, const std::regex& expression, int options,
                   std::smatch& found) {
    if (offset > subject.size()) return false;
    return run([&] {
        return std::regex_search(subject.begin() + static_cast<std::ptrdiff_t>(offset), subject.end(), found,
                                 expression, match_flags(options));
    });
}

} // namespace zoq_regexp_detail

// True when the whole text matches the pattern.
inline bool regexp_match(const string& text, const string& pattern, int options = RE_UTF8) {
    return zoq_regexp_detail::matches_whole(text.str(), zoq_regexp_detail::compile(pattern, options), options);
}

// True when the pattern matches somewhere in the text.
inline bool regexp_search(const string& text, const string& pattern, int options = RE_UTF8) {
    std::smatch found;
    return zoq_regexp_detail::search(text.str(), 0, zoq_regexp_detail::compile(pattern, options), options, found);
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

// A compiled regular expression. match and extract search from `offset`; opEquals asks for the
// whole text; subst replaces the first match (every match with RE_GLOBAL) and returns how many it
// replaced, "$1" and "$&" naming groups unless RE_NO_VARS; split gives the match and its groups.
class regexp {
public:
    explicit regexp(zoq_engine_tag) {}
    regexp(const string& pattern, int options = RE_UTF8)
        : expression_(std::make_shared<std::regex>(zoq_regexp_detail::compile(pattern, options))),
          options_(options) {}

    bool match(const string& text, uint64 offset = 0) const { return match(text, offset, options_); }
    bool match(const string& text, uint64 offset, int options) const {
        std::smatch found;
        return search(text, offset, options, found);
    }
    bool opEquals(const string& text) const {
        return zoq_regexp_detail::matches_whole(text.str(), compiled(), options_);
    }
    bool operator==(const string& text) const { return opEquals(text); }
    string extract(const string& text, uint64 offset = 0) const { return extract(text, offset, options_); }
    string extract(const string& text, uint64 offset, int options) const {
        std::smatch found;
        return search(text, offset, options, found) ? string(found.str(0)) : string();
    }
    int subst(string& text, uint64 offset, const string& replacement, int options = RE_UTF8) const {
        const std::string& subject = text.str();
        if (offset > subject.size()) return 0;
        std::regex_constants::match_flag_type flags = zoq_regexp_detail::match_flags(options);
        if (!(options & RE_GLOBAL)) flags |= std::regex_constants::format_first_only;
        std::string format = replacement.str();
        if (options & RE_NO_VARS) format = zoq_regexp_detail::literal_format(format);
        const std::regex& expression = compiled();
        return zoq_regexp_detail::run([&] {
            const auto begin = subject.begin() + static_cast<std::ptrdiff_t>(offset);
            const std::ptrdiff_t count =
                std::distance(std::sregex_iterator(begin, subject.end(), expression, flags), std::sregex_iterator());
            if (count == 0) return 0;
            std::string result(subject.begin(), begin);
            std::regex_replace(std::back_inserter(result), begin, subject.end(), expression, format, flags);
            text = string(std::move(result));
            return (options & RE_GLOBAL) ? static_cast<int>(count) : 1;
        });
    }
    int subst(string& text, const string& replacement, int options = RE_UTF8) const {
        return subst(text, 0, replacement, options);
    }
    zoq_handle<zoq_array<string>> split(const string& text, uint64 offset = 0) const {
        return split(text, offset, options_);
    }
    zoq_handle<zoq_array<string>> split(const string& text, uint64 offset, int options) const {
        auto parts = zoq_make_handle<zoq_array<string>>();
        std::smatch found;
        if (search(text, offset, options, found))
            for (const auto& part : found) parts->insert_last(string(part.str()));
        return parts;
    }

private:
    const std::regex& compiled() const {
        if (!expression_) zoq_raise("the regular expression is not compiled");
        return *expression_;
    }
    bool search(const string& text, uint64 offset, int options, std::smatch& found) const {
        return zoq_regexp_detail::search(text.str(), offset, compiled(), options, found);
    }

    std::shared_ptr<const std::regex> expression_;
    int options_ = RE_UTF8;
};
