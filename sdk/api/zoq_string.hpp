// ZOQ SDK: the string type.
// A part of zoq.hpp, which holds the parts in order.
#pragma once

// ---------------------------------------------------------------------------------------------
// string: bytes, with byte positions and lengths

class string {
public:
    using size_type = std::size_t;
    static constexpr size_type npos = std::string::npos;

    string() = default;
    string(const string&) = default;
    string(string&&) noexcept = default;
    string& operator=(const string&) = default;
    string& operator=(string&&) noexcept = default;
    ~string() = default;
    // A null pointer becomes empty text, since std::string must not be built from null.
    string(const char* text) : value_(text ? text : "") {}
    // Takes exactly size bytes, zero bytes included, where the constructor above stops at the
    // first zero.
    string(const char* text, size_type size) : value_(text, size) {}
    // A literal whose text the program decodes at run time: made out of line (in the SDK object,
    // where there is one), one call in place of the allocation's paths at every use. A literal
    // written in plain text stays inline, where its text becomes immediate stores.
    static string zoq_decoded_literal(const char* text, size_type size);
    // Implicit on purpose: many members below build a std::string and return it as a string
    // through this constructor.
    string(std::string text) : value_(std::move(text)) {}
    string(std::string_view text) : value_(text) {}
    string(size_type count, char fill) : value_(count, fill) {}
    // Explicit, so a number does not turn into text unnoticed when it is passed where a string is
    // expected.
    template <zoq_primitive T>
    explicit string(T number) : value_(zoq_text::number(number)) {}
    // An enum value gives its number's text.
    template <class E>
        requires std::is_enum_v<E>
    explicit string(E value) : string(static_cast<std::underlying_type_t<E>>(value)) {}

    template <zoq_primitive T>
    string& operator=(T number) {
        value_ = zoq_text::number(number);
        return *this;
    }
    // Inline: the append's own work is a call into the C++ library.
    string& operator+=(const string& other) {
        value_ += other.value_;
        return *this;
    }
    string& operator+=(const char* other) {
        // The text must not be null here; only the constructor from const char* turns null into
        // empty text.
        value_ += other;
        return *this;
    }
    // A var gives its text.
    template <class V>
        requires std::is_same_v<V, var>
    string(const V& value);
    // Being a template on V, the body is compiled only where it is used, so var may still be an
    // incomplete type at this point.
    template <class V>
        requires std::is_same_v<V, var>
    string& operator=(const V& value) {
        return *this = string(value);
    }
    template <class V>
        requires std::is_same_v<V, var>
    string& operator+=(const V& value) {
        return *this += string(value);
    }
    template <zoq_primitive T>
    string& operator+=(T number) {
        // bool takes the other branch because std::to_chars has no overload for it.
        if constexpr (std::is_integral_v<T> && !std::is_same_v<T, bool>) {
            // Appended in place, by count: no temporary text per number, nor the iterator form's replace.
            char digits[24];
            const char* end = std::to_chars(digits, digits + sizeof digits, number).ptr;
            value_.append(digits, static_cast<size_type>(end - digits));
        } else {
            value_ += zoq_text::number(number);
        }
        return *this;
    }

    const std::string& str() const { return value_; }
    // Gives writable access to the bytes themselves; a caller that changes the length invalidates
    // pointers taken earlier from data() or c_str().
    std::string& str() { return value_; }
    operator const std::string&() const noexcept { return value_; } // the host glue stores texts in std::string
    const char* c_str() const { return value_.c_str(); }
    const char* data() const { return value_.data(); }
    char* data() { return value_.data(); }
    void clear() { value_.clear(); }

    // Script methods
    uint length() const { return static_cast<uint>(value_.size()); }
    uint size() const { return length(); }
    bool empty() const { return value_.empty(); }
    bool is_empty() const { return value_.empty(); }
    // Growing fills the new places with zero bytes, and these count in length().
    void resize(uint size) { value_.resize(size); }
    void reserve(uint size) { value_.reserve(size); }
    string substr(uint start = 0, int count = -1) const {
        // std::string::substr throws when the start is past the end; this check returns an empty
        // string instead. A count that runs past the end is cut short by substr itself.
        if (start >= value_.size()) return string();
        return value_.substr(start, count < 0 ? npos : static_cast<size_type>(count));
    }
    // A negative start counts from the end.
    string substr(int start, int count = -1) const {
        // For "abcdef", -2 becomes 4 and gives "ef". A start further back than the text is long,
        // such as -10, is held at 0 and gives the whole text.
        if (start < 0) start = std::max(0, start + static_cast<int>(value_.size()));
        return substr(static_cast<uint>(start), count);
    }
    // A negative start counts from the end, an end of 0 or less from the end too; a start outside
    // the string gives an empty string.
    string slice(int start = 0, int end = 0) const {
        // Worked out in signed 64 bits, so adding the size to a negative position neither
        // overflows nor wraps round as size_t would.
        const int64_t size = static_cast<int64_t>(value_.size());
        const int64_t from = start < 0 ? start + size : start;
        if (from < 0 || from >= size) return string();
        // For "hello", slice(1, -1) gives from 1 and to 4, so "ell"; slice(-3) has the end 0,
        // which becomes 5, so "llo". An end past the text is cut to its size.
        const int64_t to = std::min<int64_t>(end <= 0 ? end + size : end, size);
        // Positions that meet or cross give an empty string, and the check keeps to - from from
        // going negative, which substr would read as a huge count.
        return from < to ? string(value_.substr(from, to - from)) : string();
    }
    // Returns a byte position, or -1 through position() when there is no match. An empty text
    // matches at start itself as long as start is not past the end.
    int find(const string& text, uint start = 0) const { return position(value_.find(text.value_, start)); }
    // Every position of the text; with `overlapping` a match may start inside the previous one.
    template <class Flag>
    requires std::is_same_v<Flag, bool> zoq_handle<zoq_array<uint64>> find(const string& text, Flag overlapping) const;
    int find_first(const string& text, uint start = 0) const { return find(text, start); }
    int rfind(const string& text, int start = -1) const {
        // start is the last position at which a match may begin, not where the searched range
        // ends; a negative one searches the whole text.
        return position(value_.rfind(text.value_, start < 0 ? npos : static_cast<size_type>(start)));
    }
    int find_last(const string& text, int start = -1) const { return rfind(text, start); }
    int find_first_of(const string& set, uint start = 0) const {
        return position(value_.find_first_of(set.value_, start));
    }
    int find_first_not_of(const string& set, uint start = 0) const {
        return position(value_.find_first_not_of(set.value_, start));
    }
    int find_last_of(const string& set, int start = -1) const {
        return position(value_.find_last_of(set.value_, start < 0 ? npos : static_cast<size_type>(start)));
    }
    int find_last_not_of(const string& set, int start = -1) const {
        return position(value_.find_last_not_of(set.value_, start < 0 ? npos : static_cast<size_type>(start)));
    }
    bool starts_with(const string& text) const { return value_.starts_with(text.value_); }
    bool ends_with(const string& text) const { return value_.ends_with(text.value_); }
    // Overlapping occurrences count: the next search starts one byte after a match.
    uint64 count(const string& text, uint64 start = 0) const {
        // An empty text would match at every position, so it is counted as 0. For "aa" in "aaaa"
        // the loop finds 0, 1 and 2 and returns 3.
        if (text.value_.empty() || start >= value_.size()) return 0;
        uint32 found = 0;
        for (size_type at = value_.find(text.value_, start); at != npos;
             at = value_.find(text.value_, at + 1))
            found++;
        return found;
    }
    // A position past the end fails as the native string does.
    string& insert(uint position, const string& text) {
        // A position equal to the size is allowed and appends the text.
        if (position > value_.size()) zoq_raise("Caught an exception from the application");
        value_.insert(position, text.value_);
        return *this;
    }
    string& erase(uint position, int count = -1) {
        if (position > value_.size()) zoq_raise("Caught an exception from the application");
        // A negative count removes everything from the position on; a position equal to the size
        // removes nothing.
        value_.erase(position, count < 0 ? npos : static_cast<size_type>(count));
        return *this;
    }
    string replace(const string& search, const string& replacement, bool all = true, uint offset = 0) const {
        string result(*this);
        return result.replace_this(search, replacement, all, offset);
    }
    string& replace_this(const string& search, const string& replacement, bool all = true, uint offset = 0) {
        // An empty search text matches everywhere, so without this return the loop below would
        // never end.
        if (search.value_.empty()) return *this;
        for (size_type at = value_.find(search.value_, offset); at != npos;
             at = value_.find(search.value_, at + replacement.value_.size())) {
            value_.replace(at, search.value_.size(), replacement.value_);
            if (!all) break;
        }
        return *this;
    }
    string replace_range(uint start, int count, const string& text) const {
        string result(*this);
        return result.replace_range_this(start, count, text);
    }
    // Only a range that starts inside the string and has bytes is replaced.
    string& replace_range_this(uint start, int count, const string& text) {
        // The start is checked first because std::string::replace throws for one past the end. A
        // bad range leaves the text unchanged here, where insert() and erase() raise. A count that
        // runs past the end is cut to what is left.
        if (start < value_.size() && count > 0) value_.replace(start, static_cast<size_type>(count), text.value_);
        return *this;
    }
    // Works through erase() on a copy, so a start past the end raises and a negative count removes
    // the rest.
    string remove_range(uint start, int count = -1) const { return string(*this).erase(start, count); }
    // Each byte of characters becomes the byte at the same position of replace_with (removed when
    // replace_with is shorter).
    string replace_characters(const string& characters, const string& replace_with) const {
        std::string result;
        for (char c : value_) {
            // The first place of the byte in characters decides, so a later duplicate there has no
            // effect. With characters "ab" and replace_with "x", "cab" becomes "cx": c is kept, a
            // becomes x and b is dropped.
            const size_type at = characters.value_.find(c);
            if (at == npos)
                result += c;
            else if (at < replace_with.value_.size())
                result += replace_with.value_[at];
        }
        return result;
    }
    string& replace_characters_this(const string& characters, const string& replace_with) {
        return *this = replace_characters(characters, replace_with);
    }
    void remove_UTF8_BOM() {
        if (value_.starts_with("\xEF\xBB\xBF")) value_.erase(0, 3);
    }
    // Returns a one-byte string, not a number; an index outside the text raises.
    string get_opIndex(uint index) const { return zoq_string_element_of(*this, index); }
    void set_opIndex(uint index, const string& value) {
        if (index >= value_.size()) zoq_raise("Out of range");
        // Only the first byte of value is stored and the length never changes; an empty value
        // stores a zero byte.
        value_[index] = value.value_.empty() ? '\0' : value.value_[0];
    }
    // The number picks the form that normalized() asks the runtime for, and the name is used only
    // in its error message, so the two must be kept in step.
    string casefold() const { return normalized(5, "casefold"); }
    string to_nfc() const { return normalized(0, "to_nfc"); }
    string to_nfd() const { return normalized(1, "to_nfd"); }
    string to_nfkc() const { return normalized(2, "to_nfkc"); }
    string to_nfkd() const { return normalized(3, "to_nfkd"); }
    string to_unaccented() const { return normalized(4, "to_unaccented"); }
    // Normalises a whole copy and compares, so it costs as much as to_nfc() and raises in the same
    // cases. The three tests below work alike.
    bool is_nfc() const { return to_nfc() == *this; }
    bool is_nfd() const { return to_nfd() == *this; }
    bool is_nfkc() const { return to_nfkc() == *this; }
    bool is_nfkd() const { return to_nfkd() == *this; }
    // The general category of the first character (0, unassigned, for empty text).
    int general_category() const {
        const std::vector<uint32> points = code_points();
        return points.empty() ? 0 : zoq_runtime_unicode_category(points[0]);
    }
    // Character properties hold when the text has characters and every one has the property.
    bool is_numeric() const { return all_points([](uint32 c) { return category_in(c, 9, 11); }); }
    bool is_reserved() const {
        // Noncharacters have no assigned category either, so they are taken out by a test of their
        // own.
        return all_points([](uint32 c) { return category_in(c, 0, 0) && !noncharacter(c) && c < 0x110000; });
    }
    bool is_valid_char() const { return all_points([](uint32 c) { return scalar(c) && !noncharacter(c); }); }
    bool is_valid_scalar() const { return all_points(&scalar); }
    bool is_supplementary() const { return all_points([](uint32 c) { return c >= 0x10000 && c < 0x110000; }); }
    bool is_noncharacter() const { return all_points(&noncharacter); }
    // Can be true because code_points() lets surrogates through: the bytes ED A0 80 read as
    // 0xD800. is_valid_unicode() rejects the same bytes.
    bool is_surrogate() const { return all_points([](uint32 c) { return c >= 0xD800 && c < 0xE000; }); }
    bool is_private_use() const { return all_points([](uint32 c) { return category_in(c, 29, 29); }); }
    bool is_control() const { return all_points([](uint32 c) { return category_in(c, 26, 26); }); }
    // The script property needs data this runtime does not have.
    string get_script() const { zoq_raise("get_script is not available in this runtime"); }
    bool has_script(const string&) const { zoq_raise("has_script is not available in this runtime"); }
    string titlecase() const {
        std::string result = value_;
        bool start = true;
        for (char& c : result) {
            const unsigned char b = static_cast<unsigned char>(c);
            c = static_cast<char>(start ? upper_byte(b) : lower_byte(b));
            // The next byte starts a word when this one is neither an ASCII letter nor a digit. So
            // "it's 3rd day" becomes "It'S 3rd Day": the apostrophe starts a word, the digit 3
            // does not.
            start = upper_byte(b) == lower_byte(b) && !(b >= '0' && b <= '9');
        }
        return result;
    }
    bool is_valid_unicode() const {
        for (size_type i = 0; i < value_.size();) {
            const unsigned char b = static_cast<unsigned char>(value_[i]);
            // The high bits of the lead byte tell how many bytes follow: 110 one, 1110 two, 11110
            // three. A continuation byte in this place, or a lead from 0xF8 up, gives -1.
            const int extra = b < 0x80 ? 0 : (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : (b >> 3) == 30 ? 3 : -1;
            // For a longer sequence the last byte, at i + extra, must lie inside the text; for a
            // single byte the condition cannot hold, as i is already below the size.
            if (extra < 0 || i + extra >= value_.size() + (extra ? 0 : 1)) return false;
            // The shifted mask keeps the payload bits of the lead: 0x1F, 0x0F or 0x07. E2 82 AC
            // starts as 2, then becomes 0x82 and finally 0x20AC.
            uint32 code = extra ? b & (0x3F >> extra) : b;
            for (int k = 1; k <= extra; k++) {
                const unsigned char next = static_cast<unsigned char>(value_[i + k]);
                if ((next & 0xC0) != 0x80) return false;
                code = code << 6 | (next & 0x3F);
            }
            // The lowest code that needs each length. It rejects overlong forms: C0 80 decodes to
            // 0, which is below 0x80.
            static const uint32 smallest[] = {0, 0x80, 0x800, 0x10000};
            if (code < smallest[extra] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
            i += static_cast<size_type>(extra) + 1;
        }
        return true;
    }
    // JSON-style escapes of quotes, backslashes and control bytes.
    string escape(bool strict_json = false) const {
        std::string result;
        for (char c : value_) {
            // The unsigned copy keeps bytes from 0x80 up out of the "below 0x20" test where char
            // is signed, so UTF-8 sequences pass through unchanged.
            const unsigned char b = static_cast<unsigned char>(c);
            switch (c) {
            case '"':
                result += "\\\"";
                break;
            case '\\':
                result += "\\\\";
                break;
            case '\n':
                result += "\\n";
                break;
            case '\r':
                result += "\\r";
                break;
            case '\t':
                result += "\\t";
                break;
            case '\b':
                result += "\\b";
                break;
            case '\f':
                result += "\\f";
                break;
            default:
                if (b < 0x20 || (strict_json && b == 0x7F)) {
                    char code[8];
                    std::snprintf(code, sizeof code, "\\u%04x", b);
                    result += code;
                } else {
                    result += c;
                }
            }
        }
        return result;
    }
    string unescape() const {
        std::string result;
        for (size_type i = 0; i < value_.size(); i++) {
            // A backslash that is the last byte has nothing to escape and is copied as it stands.
            if (value_[i] != '\\' || i + 1 == value_.size()) {
                result += value_[i];
                continue;
            }
            const char c = value_[++i];
            switch (c) {
            case 'n':
                result += '\n';
                break;
            case 'r':
                result += '\r';
                break;
            case 't':
                result += '\t';
                break;
            case 'b':
                result += '\b';
                break;
            case 'f':
                result += '\f';
                break;
            case '0':
                result += '\0';
                break;
            case 'u':
                if (i + 4 < value_.size() && std::all_of(value_.begin() + i + 1, value_.begin() + i + 5, [](char h) {
                        return std::isxdigit(static_cast<unsigned char>(h));
                    })) {
                    const auto code = static_cast<uint32>(std::stoul(value_.substr(i + 1, 4), nullptr, 16));
                    result += zoq_utf8_detail::encode(code);
                    // Stops on the last digit; the loop's own step then moves past it.
                    i += 4;
                } else {
                    result += c;
                }
                break;
            default:
                // Any other escaped byte stands for itself, which covers quotes, slashes and the
                // backslash.
                result += c;
            }
        }
        return result;
    }
    // Changes ASCII letters only, byte by byte, so the length stays the same and multi-byte UTF-8
    // sequences are left alone.
    string lower() const { return mapped(&lower_byte); }
    string lowercase() const { return lower(); }
    string upper() const { return mapped(&upper_byte); }
    string uppercase() const { return upper(); }
    string& lower_this() { return *this = lower(); }
    string& lowercase_this() { return lower_this(); }
    string& upper_this() { return *this = upper(); }
    string& uppercase_this() { return upper_this(); }
    // Reverses bytes, not characters; the argument is not used.
    string reverse(const string& = string()) const { return std::string(value_.rbegin(), value_.rend()); }
    string reverse_bytes() const { return reverse(); }
    string trim_whitespace() const { return trimmed(true, true); }
    string trim_whitespace_left() const { return trimmed(true, false); }
    string trim_whitespace_right() const { return trimmed(false, true); }
    string& trim_whitespace_this() { return *this = trim_whitespace(); }
    string& trim_whitespace_left_this() { return *this = trim_whitespace_left(); }
    string& trim_whitespace_right_this() { return *this = trim_whitespace_right(); }
    // std::string::compare promises only the sign of its result, so it is reduced to -1, 0 or 1.
    int compare(const string& other) const {
        const int result = value_.compare(other.value_);
        return result < 0 ? -1 : result > 0 ? 1 : 0;
    }
    // The argument is not used, here and in the tests below. Empty text gives false, because
    // all_of() asks for at least one byte.
    bool is_digits(const string& = string()) const {
        return all_of([](unsigned char c) { return c >= '0' && c <= '9'; });
    }
    bool is_upper(const string& = string()) const {
        return all_of([](unsigned char c) { return c >= 'A' && c <= 'Z'; });
    }
    bool is_lower(const string& = string()) const {
        return all_of([](unsigned char c) { return c >= 'a' && c <= 'z'; });
    }
    bool is_whitespace(const string& = string()) const { return all_of(&is_space_byte); }
    bool is_alphabetic(const string& = string()) const {
        // The two case mappings differ only for ASCII letters, so this one comparison covers both
        // cases.
        return all_of([](unsigned char c) { return upper_byte(c) != lower_byte(c); });
    }
    bool is_alphanumeric(const string& = string()) const {
        return all_of([](unsigned char c) { return upper_byte(c) != lower_byte(c) || (c >= '0' && c <= '9'); });
    }
    bool is_punctuation(const string& = string()) const {
        return all_of([](unsigned char c) {
            // The printable ASCII bytes 33 to 126 that are neither letters nor digits; the space
            // is left out.
            return c > 32 && c < 127 && upper_byte(c) == lower_byte(c) && (c < '0' || c > '9');
        });
    }
    zoq_handle<zoq_array<string>> split(const string& delimiter, bool full = true, bool allow_blanks = false) const;
    template <class... Values>
    string format(const Values&... values) const;

    friend bool operator==(const string& a, const string& b) { return a.value_ == b.value_; }
    friend auto operator<=>(const string& a, const string& b) { return a.value_ <=> b.value_; }
    // Compares up to the closing zero of b, so a string that holds a zero byte never equals a
    // literal this way.
    friend bool operator==(const string& a, const char* b) { return a.value_ == b; }
    // Kept out of line so that each concatenation in a program is one call and not a copy of the
    // body.
    [[gnu::noinline]] friend string operator+(const string& a, const string& b) { return a.value_ + b.value_; }
    [[gnu::noinline]] friend string operator+(const string& a, const char* b) { return a.value_ + b; }
    [[gnu::noinline]] friend string operator+(const char* a, const string& b) { return a + b.value_; }
    template <zoq_primitive T>
    [[gnu::noinline]] friend string operator+(const string& a, T number) {
        return a.value_ + zoq_text::number(number);
    }
    template <zoq_primitive T>
    [[gnu::noinline]] friend string operator+(T number, const string& b) {
        return zoq_text::number(number) + b.value_;
    }
    // An enum value joins as its number.
    template <class E>
        requires std::is_enum_v<E>
    friend string operator+(const string& a, E value) {
        return a + static_cast<std::underlying_type_t<E>>(value);
    }
    template <class E>
        requires std::is_enum_v<E>
    friend string operator+(E value, const string& b) {
        return static_cast<std::underlying_type_t<E>>(value) + b;
    }
    // The text repeated count times; a count of 0 empties it and frees its storage.
    string& operator*=(uint count) {
        if (count == 0) {
            // Swapping with a new empty string gives up the buffer, which clear() would normally
            // keep.
            std::string().swap(value_);
            return *this;
        }
        const size_type piece = value_.size();
        // One reservation for the full length, so the appends below need not reallocate.
        value_.reserve(piece * count);
        // Starts at 1 because the text already holds one copy. Each turn appends only the first
        // piece bytes: "ab" times 3 goes through "abab" to "ababab".
        for (uint i = 1; i < count; i++) value_.append(value_, 0, piece);
        return *this;
    }
    friend string operator*(const string& text, uint count) {
        string result(text);
        result *= count;
        return result;
    }
    friend std::ostream& operator<<(std::ostream& out, const string& text) { return out << text.value_; }

private:
    std::string value_;

    // Turns the library's "not found" value into the -1 that the searches above return.
    static int position(size_type at) { return at == npos ? -1 : static_cast<int>(at); }
    static string zoq_string_element_of(const string& text, uint index) {
        if (index >= text.value_.size()) zoq_raise("Out of range");
        return text.value_.substr(index, 1);
    }
    // Code points, surrogates included; a byte that starts no sequence reads as 0x110000.
    std::vector<uint32> code_points() const {
        std::vector<uint32> points;
        for (size_type at = 0; at < value_.size();) {
            const unsigned char lead = static_cast<unsigned char>(value_[at]);
            const int length = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : (lead >> 3) == 30 ? 4 : 0;
            // The mask keeps the payload bits of a longer lead: 0x1F, 0x0F and 0x07 for lengths 2,
            // 3 and 4.
            uint32 code = length == 1 ? lead : lead & (0x7Fu >> length);
            // A sequence cut off by the end of the text is invalid, and this test also keeps the
            // loop below from reading past the end.
            bool valid = length > 0 && at + length <= value_.size();
            for (int i = 1; valid && i < length; i++) {
                valid = (static_cast<unsigned char>(value_[at + i]) & 0xC0) == 0x80;
                code = code << 6 | (static_cast<unsigned char>(value_[at + i]) & 0x3F);
            }
            // 0x110000 is one above the highest code point, so it cannot be mistaken for a real
            // one; decoded values above the range become it too.
            points.push_back(valid && code < 0x110000 ? code : 0x110000);
            // After a bad byte only that byte is skipped, so reading picks up again at the next
            // valid lead: 41 80 42 gives 0x41, 0x110000, 0x42.
            at += valid ? length : 1;
        }
        return points;
    }
    template <class Test>
    bool all_points(Test test) const {
        const std::vector<uint32> points = code_points();
        // std::all_of is true for an empty range, so emptiness is tested separately.
        return !points.empty() && std::all_of(points.begin(), points.end(), test);
    }
    static bool category_in(uint32 code, int first, int last) {
        // The invalid marker gets -1, which lies below every range asked for, even the one that
        // starts at 0.
        const int category = code < 0x110000 ? zoq_runtime_unicode_category(code) : -1;
        return category >= first && category <= last;
    }
    static bool scalar(uint32 code) { return code < 0x110000 && (code < 0xD800 || code >= 0xE000); }
    static bool noncharacter(uint32 code) {
        // The mask finds the last two code points of each plane, such as 0xFFFE and 0x1FFFF,
        // besides the block 0xFDD0 to 0xFDEF.
        return code < 0x110000 && ((code >= 0xFDD0 && code <= 0xFDEF) || (code & 0xFFFE) == 0xFFFE);
    }
    string normalized(int form, const char* name) const {
        zoq_bind_text_result out{};
        const int status = zoq_runtime_unicode_normalize(value_.data(), value_.size(), form, &out);
        // Status 1 means that the runtime cannot normalise at all; any other status but 0 is
        // reported as lack of memory.
        if (status == 1) zoq_raise(std::string(name) + " is not available in this runtime");
        if (status != 0) zoq_raise("Out of memory");
        string result(out.data, out.size);
        // The bytes come from malloc and belong to this call, so they are released once result has
        // its own copy.
        zoq_runtime_free(out.data);
        return result;
    }
    static unsigned char lower_byte(unsigned char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; }
    static unsigned char upper_byte(unsigned char c) { return c >= 'a' && c <= 'z' ? c - 32 : c; }
    // 9 to 13 are tab, line feed, vertical tab, form feed and carriage return.
    static bool is_space_byte(unsigned char c) { return c == ' ' || (c >= 9 && c <= 13); }
    string mapped(unsigned char (*map)(unsigned char)) const {
        std::string result = value_;
        for (char& c : result) c = static_cast<char>(map(static_cast<unsigned char>(c)));
        return result;
    }
    template <class Test>
    bool all_of(Test test) const {
        return !value_.empty() &&
               std::all_of(value_.begin(), value_.end(), [&](char c) { return test(static_cast<unsigned char>(c)); });
    }
    string trimmed(bool left, bool right) const {
        // The range first to last is narrowed from both ends and never crosses. For a text of
        // three spaces, trimming both sides moves first to 3, the right loop does not run, and the
        // result is empty.
        size_type first = 0, last = value_.size();
        while (left && first < last && is_space_byte(value_[first])) first++;
        while (right && last > first && is_space_byte(value_[last - 1])) last--;
        return value_.substr(first, last - first);
    }
};

#if !defined(ZOQ_STATIC_RUNTIME) || ZOQ_STATIC_RUNTIME != 2
[[gnu::used]] inline string string::zoq_decoded_literal(const char* text, size_type size) { return string(text, size); }
#endif

template <>
struct std::hash<::string> {
    // Hashes the same bytes that operator== compares, so equal strings have equal hashes, as
    // unordered containers require.
    std::size_t operator()(const ::string& text) const noexcept { return std::hash<std::string>()(text.str()); }
};

inline string zoq_string_element(const string& text, int64 index) {
    // A negative index raises; it does not count from the end as in substr() and slice().
    if (index < 0 || static_cast<uint64>(index) >= text.str().size()) zoq_raise("Out of range");
    return string(text.str().substr(static_cast<std::size_t>(index), 1));
}
// The byte value of a string element that an integer operator takes (s[i] ^ 1).
inline uint8 zoq_string_byte(const string& character) {
    // The cast makes the byte 0xE9 read as 233 even where char is signed; empty text gives 0.
    return character.str().empty() ? 0 : static_cast<uint8>(character.str()[0]);
}
// A string element that an output parameter writes: the string takes the byte back once the
// statement of the call ends. Of a string no variable holds (a const one, a temporary), a copy does.
class zoq_string_byte_slot {
public:
    zoq_string_byte_slot(string& text, int64 index)
        : text_(text), at_(static_cast<std::size_t>(index)), byte_(zoq_string_byte(zoq_string_element(text, index))) {}
    zoq_string_byte_slot(const string& text, int64 index)
        : copy_(text), text_(copy_), at_(static_cast<std::size_t>(index)),
          byte_(zoq_string_byte(zoq_string_element(text, index))) {}
    // A copied slot would write its byte back a second time, and its text_ could refer to the
    // copy_ of another slot.
    zoq_string_byte_slot(const zoq_string_byte_slot&) = delete;
    zoq_string_byte_slot& operator=(const zoq_string_byte_slot&) = delete;
    ~zoq_string_byte_slot() {
        // The size is tested again because the call may have shortened the string. After a step
        // the byte is already in place, and writing it again could undo a later change to the
        // string.
        if (!stepped_ && at_ < text_.str().size()) text_.str()[at_] = static_cast<char>(byte_);
    }
    // Refers to the slot's own byte and not to the string's storage, so it stays valid if the
    // string reallocates during the call.
    operator uint8&() { return byte_; }
    // "++" and "--" write the stepped byte at once, so that the rest of the expression reads it.
    uint8 operator++() { return step(1); }
    uint8 operator--() { return step(-1); }

private:
    uint8 step(int by) {
        // The result wraps within a byte: 255 plus 1 gives 0, and 0 minus 1 gives 255.
        byte_ = static_cast<uint8>(byte_ + by);
        text_.str()[at_] = static_cast<char>(byte_);
        stepped_ = true;
        return byte_;
    }

    string copy_;
    string& text_;
    std::size_t at_;
    uint8 byte_;
    bool stepped_ = false;
};

template <class Value>
void zoq_string_set_element(string& text, int64 index, const Value& value) {
    if (index < 0 || static_cast<uint64>(index) >= text.str().size()) zoq_raise("Out of range");
    // A number is stored as a byte value, so 65 writes "A" and not the digits "65". Anything else
    // is turned into text and gives its first byte, or a zero byte when that text is empty.
    if constexpr (std::is_arithmetic_v<Value>)
        text.str()[static_cast<std::size_t>(index)] = static_cast<char>(value);
    else
        text.str()[static_cast<std::size_t>(index)] = string(value).str().empty() ? '\0' : string(value).str()[0];
}

string zoq_utf16_to_utf8(const wchar_t* text);
std::wstring zoq_utf8_to_utf16(const char* text);
