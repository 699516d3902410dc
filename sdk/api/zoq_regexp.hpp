// ZOQ SDK: Regular-expression functions (PCRE2 syntax, through the engine runtime).
#pragma once

// clang-format off
extern "C" {
    void* zoq_runtime_regexp_compile(const char* pattern, size_t size, int options);
    void zoq_runtime_regexp_free(void* compiled);
    int zoq_runtime_regexp_groups(const void* compiled);
    int zoq_runtime_regexp_search(const void* compiled, const char* subject, size_t size, size_t offset, int options,
                                  int flags, int64* spans, int groups);
    const char* zoq_runtime_last_error(void);
}
// clang-format on

namespace zoq_regexp_detail {

enum search_flags { WHOLE = 1, AFTER_EMPTY = 2, CHECKED = 4 };

inline std::shared_ptr<void> compile(const string& pattern, int options) {
    void* code = zoq_runtime_regexp_compile(pattern.str().data(), pattern.str().size(), options);
    if (!code) zoq_raise("invalid regular expression \"" + pattern.str() + "\" " + zoq_runtime_last_error());
    return std::shared_ptr<void>(code, zoq_runtime_regexp_free);
}

// The byte spans of one match and its groups, -1 for a group that took no part.
struct found {
    std::vector<int64> spans;
    std::string text(const std::string& subject, size_t group) const {
        if (2 * group >= spans.size() || spans[2 * group] < 0) return {};
        return subject.substr(static_cast<size_t>(spans[2 * group]),
                              static_cast<size_t>(spans[2 * group + 1] - spans[2 * group]));
    }
};

// A match in `subject` from `offset` on; none when the offset is past the end.
inline bool search(const void* code, const std::string& subject, uint64 offset, int options, int flags, found& out) {
    if (offset > subject.size()) return false;
    out.spans.assign(2 * static_cast<size_t>(zoq_runtime_regexp_groups(code)), -1);
    const int result =
        zoq_runtime_regexp_search(code, subject.data(), subject.size(), static_cast<size_t>(offset), options, flags,
                                  out.spans.data(), static_cast<int>(out.spans.size() / 2));
    if (result < 0) zoq_raise(std::string("regular expression: ") + zoq_runtime_last_error());
    return result > 0;
}

// Calls `each` on the first match from `offset` on, or on every one when `global`: the count.
template <class Each>
int each_match(const void* code, const std::string& subject, uint64 offset, int options, bool global, Each&& each) {
    found match;
    int count = 0;
    for (int flags = 0; search(code, subject, offset, options, flags, match); ++count) {
        each(match);
        if (!global) return 1;
        flags = CHECKED | (match.spans[0] == match.spans[1] ? AFTER_EMPTY : 0);
        offset = static_cast<uint64>(match.spans[1]);
    }
    return count;
}

// The replacement of one match: "$&" or "$0" is the match, "$1" to "$99" its groups, "$`" and "$'"
// the text before and after it, "$$" a dollar sign; with `literal` the text stands as it is.
inline void append_replacement(std::string& out, const std::string& format, const std::string& subject,
                               const found& match, bool literal) {
    if (literal) {
        out += format;
        return;
    }
    const size_t groups = match.spans.size() / 2;
    for (size_t i = 0; i < format.size(); ++i) {
        const char next = i + 1 < format.size() ? format[i + 1] : '\0';
        if (format[i] != '$' || !next) {
            out += format[i];
        } else if (next == '$') {
            out += '$', ++i;
        } else if (next == '&') {
            out += match.text(subject, 0), ++i;
        } else if (next == '`') {
            out.append(subject, 0, static_cast<size_t>(match.spans[0])), ++i;
        } else if (next == '\'') {
            out.append(subject, static_cast<size_t>(match.spans[1])), ++i;
        } else if (next >= '0' && next <= '9') {
            size_t group = static_cast<size_t>(next - '0'), used = 1;
            const char third = i + 2 < format.size() ? format[i + 2] : '\0';
            if (third >= '0' && third <= '9' && group * 10 + static_cast<size_t>(third - '0') < groups)
                group = group * 10 + static_cast<size_t>(third - '0'), used = 2;
            out += match.text(subject, group);
            i += used;
        } else {
            out += '$';
        }
    }
}

// `text` with the first match from `offset` on (every one when `global`) replaced: the count.
inline int replace(const void* code, string& text, uint64 offset, const string& replacement, int options, bool global,
                   bool literal) {
    const std::string& subject = text.str();
    std::string result;
    size_t copied = 0;
    const int count = each_match(code, subject, offset, options, global, [&](const found& match) {
        result.append(subject, copied, static_cast<size_t>(match.spans[0]) - copied);
        append_replacement(result, replacement.str(), subject, match, literal);
        copied = static_cast<size_t>(match.spans[1]);
    });
    if (count == 0) return 0;
    result.append(subject, copied);
    text = string(std::move(result));
    return count;
}

} // namespace zoq_regexp_detail

// True when the whole text matches the pattern.
inline bool regexp_match(const string& text, const string& pattern, int options = RE_UTF8) {
    zoq_regexp_detail::found match;
    return zoq_regexp_detail::search(zoq_regexp_detail::compile(pattern, options).get(), text.str(), 0, options,
                                     zoq_regexp_detail::WHOLE, match);
}

// True when the pattern matches somewhere in the text.
inline bool regexp_search(const string& text, const string& pattern, int options = RE_UTF8) {
    zoq_regexp_detail::found match;
    return zoq_regexp_detail::search(zoq_regexp_detail::compile(pattern, options).get(), text.str(), 0, options, 0,
                                     match);
}

// Every match replaced; "$1" and "$&" in the replacement name the groups.
inline string regexp_replace(const string& text, const string& pattern, const string& replacement,
                             int options = RE_UTF8) {
    string result = text;
    zoq_regexp_detail::replace(zoq_regexp_detail::compile(pattern, options).get(), result, 0, replacement, options,
                               true, (options & RE_NO_VARS) != 0);
    return result;
}

// A compiled regular expression. match and extract search from `offset`; opEquals asks for the
// whole text; subst replaces the first match (every match with RE_GLOBAL) and returns how many it
// replaced, "$1" and "$&" naming groups unless RE_NO_VARS; split gives the match and its groups.
class regexp {
public:
    explicit regexp(zoq_engine_tag) {}
    regexp(const string& pattern, int options = RE_UTF8)
        : expression_(zoq_regexp_detail::compile(pattern, options)), options_(options) {}

    bool match(const string& text, uint64 offset = 0) const { return match(text, offset, options_); }
    bool match(const string& text, uint64 offset, int options) const {
        zoq_regexp_detail::found found;
        return zoq_regexp_detail::search(compiled(), text.str(), offset, options, 0, found);
    }
    bool opEquals(const string& text) const {
        zoq_regexp_detail::found found;
        return zoq_regexp_detail::search(compiled(), text.str(), 0, options_, zoq_regexp_detail::WHOLE, found);
    }
    bool operator==(const string& text) const { return opEquals(text); }
    string extract(const string& text, uint64 offset = 0) const { return extract(text, offset, options_); }
    string extract(const string& text, uint64 offset, int options) const {
        zoq_regexp_detail::found found;
        return zoq_regexp_detail::search(compiled(), text.str(), offset, options, 0, found)
                   ? string(found.text(text.str(), 0))
                   : string();
    }
    int subst(string& text, uint64 offset, const string& replacement, int options = RE_UTF8) const {
        return zoq_regexp_detail::replace(compiled(), text, offset, replacement, options, (options & RE_GLOBAL) != 0,
                                          (options & RE_NO_VARS) != 0);
    }
    int subst(string& text, const string& replacement, int options = RE_UTF8) const {
        return subst(text, 0, replacement, options);
    }
    zoq_handle<zoq_array<string>> split(const string& text, uint64 offset = 0) const {
        return split(text, offset, options_);
    }
    zoq_handle<zoq_array<string>> split(const string& text, uint64 offset, int options) const {
        auto parts = zoq_make_handle<zoq_array<string>>();
        zoq_regexp_detail::found found;
        if (zoq_regexp_detail::search(compiled(), text.str(), offset, options, 0, found))
            for (size_t group = 0; group < found.spans.size() / 2; ++group)
                parts->insert_last(string(found.text(text.str(), group)));
        return parts;
    }

private:
    const void* compiled() const {
        if (!expression_) zoq_raise("the regular expression is not compiled");
        return expression_.get();
    }

    std::shared_ptr<void> expression_;
    int options_ = RE_UTF8;
};
