// ZOQ SDK: the main header of generated programs.
//
// Top-level declarations start at column 0: the compiler reads the names that scripts may use
// from those lines.
#pragma once

#ifndef ZOQ_APPLICATION_CONSOLE
#define ZOQ_APPLICATION_CONSOLE 1
#endif
// Build identification; program builds define these on the command line, "zoq --cc" builds do not.
#ifndef ZOQ_BUILD_VERSION
#define ZOQ_BUILD_VERSION "0.0.0-local"
#endif
#ifndef ZOQ_BUILD_VERSION_MAJOR
#define ZOQ_BUILD_VERSION_MAJOR 0
#endif
#ifndef ZOQ_BUILD_VERSION_MINOR
#define ZOQ_BUILD_VERSION_MINOR 0
#endif
#ifndef ZOQ_BUILD_VERSION_PATCH
#define ZOQ_BUILD_VERSION_PATCH 0
#endif
#ifndef ZOQ_BUILD_VERSION_TYPE
#define ZOQ_BUILD_VERSION_TYPE "local"
#endif
#ifndef ZOQ_BUILD_VERSION_COMMIT_HASH
#define ZOQ_BUILD_VERSION_COMMIT_HASH ""
#endif
#ifndef ZOQ_BUILD_VERSION_BUILD_TIME
#define ZOQ_BUILD_VERSION_BUILD_TIME ""
#endif
#ifndef ZOQ_BUILD_VERSION_BUILD_TIMESTAMP
#define ZOQ_BUILD_VERSION_BUILD_TIMESTAMP 0u
#endif

#include <algorithm>
#include <any>
#include <array>
#include <atomic>
#include <bit>
#include <cctype>
#include <charconv>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <csignal>
#ifndef _WIN32
#include <signal.h>
#endif
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <tuple>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include "zoq_literal_key.hpp"
#include "zoq_msvc_sort.hpp"
#include "zoq_platform.hpp"
#include "zoq_services.hpp"

// ---------------------------------------------------------------------------------------------
// Basic type names

using int8 = std::int8_t;
using uint8 = std::uint8_t;
using int16 = std::int16_t;
using uint16 = std::uint16_t;
using int32 = std::int32_t;
using uint32 = std::uint32_t;
using uint = std::uint32_t;
using int64 = std::int64_t;
using uint64 = std::uint64_t;
using uintptr = std::uintptr_t;

namespace zoq_utf8_detail {

// The UTF-8 bytes of a code point.
inline std::string encode(uint32 code) {
    std::string out;
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
    return out;
}

} // namespace zoq_utf8_detail

class string;
class var;
template <class T>
class zoq_array;
template <class T>
class zoq_handle;
template <class T, bool Writable = false>
class zoq_owned_value;
template <class T>
struct zoq_is_owned : std::false_type {};
template <class T, bool W>
struct zoq_is_owned<zoq_owned_value<T, W>> : std::true_type {};
template <class... E>
struct zoq_var_list;
class zoq_managed_object;
struct zoq_engine_object;
class var;
class zoq_gc_visitor;

// ---------------------------------------------------------------------------------------------
// Script errors: every run-time error of a script is a zoq_script_error, catchable by "try".

struct zoq_error_site {
    const char* file = "";
    const char* function = "";
    int line = 0;
};

class zoq_script_error : public std::exception {
public:
    zoq_script_error(std::string text, zoq_error_site site) : text_(std::move(text)), site_(site) {}
    const char* what() const noexcept override { return text_.c_str(); }
    const std::string& text() const { return text_; }
    const zoq_error_site& site() const { return site_; }

private:
    std::string text_;
    zoq_error_site site_;
};

zoq_error_site zoq_current_site();

// Out of line: the raise paths stay off the code that calls them (with the SDK object, defined there).
#if !defined(ZOQ_STATIC_RUNTIME) || ZOQ_STATIC_RUNTIME != 2
[[noreturn, gnu::cold, gnu::noinline, gnu::used]] inline void zoq_raise(std::string text) {
    throw zoq_script_error(std::move(text), zoq_current_site());
}
[[noreturn, gnu::cold, gnu::noinline, gnu::used]] inline void zoq_raise(const char* text) {
    zoq_raise(std::string(text));
}
#else
[[noreturn, gnu::cold]] void zoq_raise(std::string text);
[[noreturn, gnu::cold]] void zoq_raise(const char* text);
#endif

// ---------------------------------------------------------------------------------------------
// Number text: the conversions of strings (15 significant digits) and of printing (6).

namespace zoq_text {

inline std::string real(double value, int digits) {
    char buffer[64];
    const int size = std::snprintf(buffer, sizeof buffer, "%.*g", digits, value);
    return std::string(buffer, size > 0 ? static_cast<std::size_t>(size) : 0);
}

template <class T>
std::string number(T value) {
    if constexpr (std::is_same_v<T, bool>)
        return value ? "true" : "false";
    else if constexpr (std::is_floating_point_v<T>)
        return real(static_cast<double>(value), 15);
    else if constexpr (std::is_signed_v<T>)
        return std::to_string(static_cast<long long>(value));
    else
        return std::to_string(static_cast<unsigned long long>(value));
}

} // namespace zoq_text

template <class T>
concept zoq_primitive = std::is_arithmetic_v<T> && !std::is_same_v<T, char>;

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
    string(const char* text) : value_(text ? text : "") {}
    string(const char* text, size_type size) : value_(text, size) {}
    string(std::string text) : value_(std::move(text)) {}
    string(std::string_view text) : value_(text) {}
    string(size_type count, char fill) : value_(count, fill) {}
    template <zoq_primitive T>
    explicit string(T number) : value_(zoq_text::number(number)) {}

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
        value_ += other;
        return *this;
    }
    // A var gives its text.
    template <class V>
        requires std::is_same_v<V, var>
    string(const V& value);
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
    void resize(uint size) { value_.resize(size); }
    void reserve(uint size) { value_.reserve(size); }
    string substr(uint start = 0, int count = -1) const {
        if (start >= value_.size()) return string();
        return value_.substr(start, count < 0 ? npos : static_cast<size_type>(count));
    }
    // A negative start counts from the end.
    string substr(int start, int count = -1) const {
        if (start < 0) start = std::max(0, start + static_cast<int>(value_.size()));
        return substr(static_cast<uint>(start), count);
    }
    // A negative start counts from the end, an end of 0 or less from the end too; a start outside
    // the string gives an empty string.
    string slice(int start = 0, int end = 0) const {
        const int64_t size = static_cast<int64_t>(value_.size());
        const int64_t from = start < 0 ? start + size : start;
        if (from < 0 || from >= size) return string();
        const int64_t to = std::min<int64_t>(end <= 0 ? end + size : end, size);
        return from < to ? string(value_.substr(from, to - from)) : string();
    }
    int find(const string& text, uint start = 0) const { return position(value_.find(text.value_, start)); }
    // Every position of the text; with `overlapping` a match may start inside the previous one.
    template <class Flag>
    requires std::is_same_v<Flag, bool> zoq_handle<zoq_array<uint64>> find(const string& text, Flag overlapping) const;
    int find_first(const string& text, uint start = 0) const { return find(text, start); }
    int rfind(const string& text, int start = -1) const {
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
        if (text.value_.empty() || start >= value_.size()) return 0;
        uint32 found = 0;
        for (size_type at = value_.find(text.value_, start); at != npos;
             at = value_.find(text.value_, at + 1))
            found++;
        return found;
    }
    // A position past the end fails as the native string does.
    string& insert(uint position, const string& text) {
        if (position > value_.size()) zoq_raise("Caught an exception from the application");
        value_.insert(position, text.value_);
        return *this;
    }
    string& erase(uint position, int count = -1) {
        if (position > value_.size()) zoq_raise("Caught an exception from the application");
        value_.erase(position, count < 0 ? npos : static_cast<size_type>(count));
        return *this;
    }
    string replace(const string& search, const string& replacement, bool all = true, uint offset = 0) const {
        string result(*this);
        return result.replace_this(search, replacement, all, offset);
    }
    string& replace_this(const string& search, const string& replacement, bool all = true, uint offset = 0) {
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
        if (start < value_.size() && count > 0) value_.replace(start, static_cast<size_type>(count), text.value_);
        return *this;
    }
    string remove_range(uint start, int count = -1) const { return string(*this).erase(start, count); }
    // Each byte of characters becomes the byte at the same position of replace_with (removed when
    // replace_with is shorter).
    string replace_characters(const string& characters, const string& replace_with) const {
        std::string result;
        for (char c : value_) {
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
    string get_opIndex(uint index) const { return zoq_string_element_of(*this, index); }
    void set_opIndex(uint index, const string& value) {
        if (index >= value_.size()) zoq_raise("Out of range");
        value_[index] = value.value_.empty() ? '\0' : value.value_[0];
    }
    string casefold() const { return normalized(5, "casefold"); }
    string to_nfc() const { return normalized(0, "to_nfc"); }
    string to_nfd() const { return normalized(1, "to_nfd"); }
    string to_nfkc() const { return normalized(2, "to_nfkc"); }
    string to_nfkd() const { return normalized(3, "to_nfkd"); }
    string to_unaccented() const { return normalized(4, "to_unaccented"); }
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
        return all_points([](uint32 c) { return category_in(c, 0, 0) && !noncharacter(c) && c < 0x110000; });
    }
    bool is_valid_char() const { return all_points([](uint32 c) { return scalar(c) && !noncharacter(c); }); }
    bool is_valid_scalar() const { return all_points(&scalar); }
    bool is_supplementary() const { return all_points([](uint32 c) { return c >= 0x10000 && c < 0x110000; }); }
    bool is_noncharacter() const { return all_points(&noncharacter); }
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
            start = upper_byte(b) == lower_byte(b) && !(b >= '0' && b <= '9');
        }
        return result;
    }
    bool is_valid_unicode() const {
        for (size_type i = 0; i < value_.size();) {
            const unsigned char b = static_cast<unsigned char>(value_[i]);
            const int extra = b < 0x80 ? 0 : (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : (b >> 3) == 30 ? 3 : -1;
            if (extra < 0 || i + extra >= value_.size() + (extra ? 0 : 1)) return false;
            uint32 code = extra ? b & (0x3F >> extra) : b;
            for (int k = 1; k <= extra; k++) {
                const unsigned char next = static_cast<unsigned char>(value_[i + k]);
                if ((next & 0xC0) != 0x80) return false;
                code = code << 6 | (next & 0x3F);
            }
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
                    i += 4;
                } else {
                    result += c;
                }
                break;
            default:
                result += c;
            }
        }
        return result;
    }
    string lower() const { return mapped(&lower_byte); }
    string lowercase() const { return lower(); }
    string upper() const { return mapped(&upper_byte); }
    string uppercase() const { return upper(); }
    string& lower_this() { return *this = lower(); }
    string& lowercase_this() { return lower_this(); }
    string& upper_this() { return *this = upper(); }
    string& uppercase_this() { return upper_this(); }
    string reverse(const string& = string()) const { return std::string(value_.rbegin(), value_.rend()); }
    string reverse_bytes() const { return reverse(); }
    string trim_whitespace() const { return trimmed(true, true); }
    string trim_whitespace_left() const { return trimmed(true, false); }
    string trim_whitespace_right() const { return trimmed(false, true); }
    string& trim_whitespace_this() { return *this = trim_whitespace(); }
    string& trim_whitespace_left_this() { return *this = trim_whitespace_left(); }
    string& trim_whitespace_right_this() { return *this = trim_whitespace_right(); }
    int compare(const string& other) const {
        const int result = value_.compare(other.value_);
        return result < 0 ? -1 : result > 0 ? 1 : 0;
    }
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
        return all_of([](unsigned char c) { return upper_byte(c) != lower_byte(c); });
    }
    bool is_alphanumeric(const string& = string()) const {
        return all_of([](unsigned char c) { return upper_byte(c) != lower_byte(c) || (c >= '0' && c <= '9'); });
    }
    bool is_punctuation(const string& = string()) const {
        return all_of([](unsigned char c) {
            return c > 32 && c < 127 && upper_byte(c) == lower_byte(c) && (c < '0' || c > '9');
        });
    }
    zoq_handle<zoq_array<string>> split(const string& delimiter, bool full = true, bool allow_blanks = false) const;
    template <class... Values>
    string format(const Values&... values) const;

    friend bool operator==(const string& a, const string& b) { return a.value_ == b.value_; }
    friend auto operator<=>(const string& a, const string& b) { return a.value_ <=> b.value_; }
    friend bool operator==(const string& a, const char* b) { return a.value_ == b; }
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
            std::string().swap(value_);
            return *this;
        }
        const size_type piece = value_.size();
        value_.reserve(piece * count);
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
            uint32 code = length == 1 ? lead : lead & (0x7Fu >> length);
            bool valid = length > 0 && at + length <= value_.size();
            for (int i = 1; valid && i < length; i++) {
                valid = (static_cast<unsigned char>(value_[at + i]) & 0xC0) == 0x80;
                code = code << 6 | (static_cast<unsigned char>(value_[at + i]) & 0x3F);
            }
            points.push_back(valid && code < 0x110000 ? code : 0x110000);
            at += valid ? length : 1;
        }
        return points;
    }
    template <class Test>
    bool all_points(Test test) const {
        const std::vector<uint32> points = code_points();
        return !points.empty() && std::all_of(points.begin(), points.end(), test);
    }
    static bool category_in(uint32 code, int first, int last) {
        const int category = code < 0x110000 ? zoq_runtime_unicode_category(code) : -1;
        return category >= first && category <= last;
    }
    static bool scalar(uint32 code) { return code < 0x110000 && (code < 0xD800 || code >= 0xE000); }
    static bool noncharacter(uint32 code) {
        return code < 0x110000 && ((code >= 0xFDD0 && code <= 0xFDEF) || (code & 0xFFFE) == 0xFFFE);
    }
    string normalized(int form, const char* name) const {
        zoq_bind_text_result out{};
        const int status = zoq_runtime_unicode_normalize(value_.data(), value_.size(), form, &out);
        if (status == 1) zoq_raise(std::string(name) + " is not available in this runtime");
        if (status != 0) zoq_raise("Out of memory");
        string result(out.data, out.size);
        zoq_runtime_free(out.data);
        return result;
    }
    static unsigned char lower_byte(unsigned char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; }
    static unsigned char upper_byte(unsigned char c) { return c >= 'a' && c <= 'z' ? c - 32 : c; }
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
        size_type first = 0, last = value_.size();
        while (left && first < last && is_space_byte(value_[first])) first++;
        while (right && last > first && is_space_byte(value_[last - 1])) last--;
        return value_.substr(first, last - first);
    }
};

template <>
struct std::hash<::string> {
    std::size_t operator()(const ::string& text) const noexcept { return std::hash<std::string>()(text.str()); }
};

inline string zoq_string_element(const string& text, int64 index) {
    if (index < 0 || static_cast<uint64>(index) >= text.str().size()) zoq_raise("Out of range");
    return string(text.str().substr(static_cast<std::size_t>(index), 1));
}
// The byte value of a string element that an integer operator takes (s[i] ^ 1).
inline uint8 zoq_string_byte(const string& character) {
    return character.str().empty() ? 0 : static_cast<uint8>(character.str()[0]);
}
// A string element that an output parameter writes: the string takes the byte back once the
// statement of the call ends.
class zoq_string_byte_slot {
public:
    zoq_string_byte_slot(string& text, int64 index)
        : text_(text), at_(static_cast<std::size_t>(index)), byte_(zoq_string_byte(zoq_string_element(text, index))) {}
    zoq_string_byte_slot(const zoq_string_byte_slot&) = delete;
    zoq_string_byte_slot& operator=(const zoq_string_byte_slot&) = delete;
    ~zoq_string_byte_slot() { text_.str()[at_] = static_cast<char>(byte_); }
    operator uint8&() { return byte_; }

private:
    string& text_;
    std::size_t at_;
    uint8 byte_;
};

template <class Value>
void zoq_string_set_element(string& text, int64 index, const Value& value) {
    if (index < 0 || static_cast<uint64>(index) >= text.str().size()) zoq_raise("Out of range");
    if constexpr (std::is_arithmetic_v<Value>)
        text.str()[static_cast<std::size_t>(index)] = static_cast<char>(value);
    else
        text.str()[static_cast<std::size_t>(index)] = string(value).str().empty() ? '\0' : string(value).str()[0];
}

string zoq_utf16_to_utf8(const wchar_t* text);
std::wstring zoq_utf8_to_utf16(const char* text);

// ---------------------------------------------------------------------------------------------
// Execution: function scopes (call frames), nested entries, statement ticks

// Statement ticks count against the statement budget where the script-module
// layer (ZOQ_DYNAMIC_SCRIPTING) or ZOQ_STATEMENT_BUDGET enables them.
#if defined(ZOQ_DYNAMIC_SCRIPTING) || defined(ZOQ_STATEMENT_BUDGET)
#define ZOQ_NATIVE_STATEMENT_TICK(frame, line, column) (::ZOQ_StatementBudget::tick())
#else
#define ZOQ_NATIVE_STATEMENT_TICK(frame, line, column) ((void)0)
#endif

namespace ZOQ_StatementBudget {

// Thrown when the budget trips; script try blocks let it pass.
struct suspended {};

struct budget {
    int64 limit = 0; // statements allowed; 0: no limit
    int64 count = 0;
};

inline constinit thread_local budget current{};

// Limits the statements that script code runs on this thread while it lives;
// the budget around it is restored afterwards.
class limit {
public:
    explicit limit(int64 statements) : saved_(current) { current = {statements < 0 ? 0 : statements, 0}; }
    limit(const limit&) = delete;
    ~limit() { current = saved_; }

private:
    budget saved_;
};

// Counts one statement: `limit` statements run and the next one suspends.
inline void tick() {
    if (current.limit > 0 && current.count++ >= current.limit) throw suspended{};
}

// Runs the body under a budget of `statements`; false when it was suspended.
template <class Body>
bool run(int64 statements, Body&& body) {
    limit scope(statements);
    try {
        body();
    } catch (const suspended&) {
        return false;
    }
    return true;
}

} // namespace ZOQ_StatementBudget

namespace ZOQ_NativeExecution {

struct stack_site {
    int line, column;
    uint32 occurrence, callee, arguments, offset;
    int call_line, call_column;
};

struct stack_profile {
    uint32 id, needed, variables, arguments, returned;
    const stack_site* calls;
    uint32 call_count;
    const stack_site* system_calls;
    uint32 system_call_count;
};

template <const stack_profile* Function, const stack_profile* Construction>
struct stack_construction {
    static constexpr const stack_profile* factory = Function;
};

// Without a configured limit, recursion stops well before the reserved stack is used up.
inline constexpr int default_call_frames = 1000000;

struct limits {
    std::atomic<int> call_frames{default_call_frames}; // script frames a thread may hold
    std::atomic<int> nested_entries{10000};
    std::atomic<int> stack_words{0};   // 0: the logical stack is not limited
    std::atomic<int> initial_words{1024};
};

// Constant-initialised: units may configure it in any order, before any other static.
inline constinit limits configured{};

inline bool configure_call_frames(int maximum, int) {
    configured.call_frames = maximum > 0 ? maximum : default_call_frames;
    return true;
}
inline bool configure_nested_entries(int maximum) {
    configured.nested_entries = maximum;
    return true;
}
inline bool configure_stack(int maximum_bytes, int initial_bytes) {
    configured.stack_words = maximum_bytes / 4;
    int initial = initial_bytes < 4 ? 1 : initial_bytes / 4;
    if (maximum_bytes > 0 && initial > maximum_bytes / 4) initial = maximum_bytes / 4;
    configured.initial_words = initial;
    return true;
}

// Where the innermost measured function stands on the logical script stack:
// blocks of the initial size, each next one twice the size of the one before,
// as the script engine allocates them.
struct stack_position {
    const stack_profile* profile = nullptr;
    int64 frame = 0; // free words of the current block below the frame
    uint32 block = 0;
};

// A call frame as the error reports see it.
struct frame_record {
    const char* declaration = "";
    const char* file = "";
    const frame_record* caller = nullptr;
    int line = 0;
    int depth = 0; // script frames up to this one
};

// The caller of a thread's first frame: no function, at depth 0.
inline constexpr frame_record root{};

struct thread_state {
    int entries = 0;
    stack_position stack;
    int call_line = 0; // of the call being made, for the callee's frame
    int call_column = 0;
    const frame_record* innermost = &root;
};

// Constant-initialised, so that reaching it needs no initialisation check.
inline constinit thread_local thread_state current_thread{};

inline thread_state& state() { return current_thread; }

struct frame {
    frame_record record;
    frame() : frame(state().innermost->depth) {} // a frame the call-frame limit does not count
    explicit frame(int depth) {
        record.depth = depth;
        record.caller = state().innermost;
        state().innermost = &record;
    }
    frame(const frame&) = delete;
    ~frame() { state().innermost = record.caller; }
    void location(int line, int) noexcept { record.line = line; }
};

class entry {
public:
    entry() : admitted_(configured.nested_entries <= 0 || state().entries < configured.nested_entries) {
        if (admitted_) state().entries++;
    }
    entry(const entry&) = delete;
    ~entry() {
        if (admitted_) state().entries--;
    }
    bool admitted() const { return admitted_; }
    void require_admitted() const {
        if (!admitted_) zoq_raise("Too many nested calls");
    }

private:
    bool admitted_;
};

// Runs the destructor chain from the most derived class; the caller has set the object's
// finalized flag, so the chain runs once.
template <class Object>
void finalize_source_chain(Object& object) noexcept {
    try {
        object.__zoq_finalize();
    } catch (...) {}
}

template <class Body>
void finalize_source_object(Body&& body) noexcept {
    entry guard;
    try {
        body();
    } catch (...) {}
}

// With the SDK object these are defined there; the program's units call them.
#if !defined(ZOQ_STATIC_RUNTIME) || ZOQ_STATIC_RUNTIME != 2
// The words the caller uses above its variables at the call the callee was
// entered from: the measured site of that position and callee, or a call
// through a handle at that position, or else only the callee's arguments.
inline int64 caller_offset [[gnu::used]] (const stack_profile& caller, const stack_profile& callee, int line,
                                          int column) {
    const stack_site* handle_call = nullptr;
    for (uint32 n = 0; n < caller.call_count; n++) {
        const stack_site& site = caller.calls[n];
        if (site.call_line != line || site.call_column != column) continue;
        if (site.callee == callee.id) return site.offset;
        if (site.callee == 0) handle_call = &site;
    }
    return handle_call ? handle_call->offset : callee.arguments;
}

// The callee's frame on the logical stack; false when the stack would pass
// its limit.
inline bool reserve_frame [[gnu::used]] (const stack_position& caller, const stack_profile& callee, int line,
                                         int column, stack_position& frame) {
    constexpr int64 reserve = 4; // the engine keeps two pointers free below every frame
    const int64 initial = configured.initial_words.load(std::memory_order_relaxed);
    const int64 maximum = configured.stack_words.load(std::memory_order_relaxed);
    frame = {&callee, initial - int64(callee.arguments), 0};
    if (caller.profile) {
        frame.block = caller.block;
        frame.frame = caller.frame - int64(caller.profile->variables) -
                      caller_offset(*caller.profile, callee, line, column);
    }
    while (frame.frame - int64(callee.needed) - reserve < 0) {
        if (frame.block >= 40 || initial * ((int64(1) << (frame.block + 1)) - 1) >= maximum) return false;
        frame.block++;
        frame.frame = (initial << frame.block) - int64(callee.arguments);
    }
    return true;
}
#else
bool reserve_frame(const stack_position& caller, const stack_profile& callee, int line, int column,
                   stack_position& frame);
#endif

// The measured frame of a script class's factory, held while the object is
// constructed: the constructor's own frame stands on it.
class factory_frame {
public:
    explicit factory_frame(const stack_profile& profile)
        : state_(state()), measured_(configured.stack_words.load(std::memory_order_relaxed) > 0) {
        if (!measured_) return;
        caller_ = state_.stack;
        stack_position frame;
        if (!reserve_frame(caller_, profile, state_.call_line, state_.call_column, frame)) {
            measured_ = false;
            zoq_raise("Stack overflow");
        }
        state_.stack = frame;
    }
    factory_frame(const factory_frame&) = delete;
    ~factory_frame() {
        if (measured_) state_.stack = caller_;
    }

private:
    thread_state& state_;
    bool measured_;
    stack_position caller_;
};

// Records the position of the call the body makes, for the frame of a
// measured callee; nested calls in its arguments restore it when they return.
template <class Body>
auto at_system_call(int line, int column, Body&& body) -> decltype(auto) {
    struct restore {
        thread_state& state;
        int line, column;
        ~restore() {
            state.call_line = line;
            state.call_column = column;
        }
    } saved{state(), state().call_line, state().call_column};
    saved.state.call_line = line;
    saved.state.call_column = column;
    return body();
}

template <class Base>
concept copyable_source_base = requires(Base& target, const Base& source) {
    target.__zoq_construct(source);
}
|| (std::is_default_constructible_v<Base> && std::is_copy_assignable_v<Base>);

} // namespace ZOQ_NativeExecution

// The scope of a call. Only a profiled function's scope keeps its caller's place on the logical
// stack: the others carry no flag that every return would read again.
template <bool Profiled>
class zoq_function_scope : public ZOQ_NativeExecution::frame {
public:
    zoq_function_scope(const char* declaration, const char*, const char* file, bool source)
        requires(!Profiled)
        : zoq_function_scope(declaration, file, source, enter(source, nullptr)) {}
    zoq_function_scope(const char* declaration, const char* brief, const char* file, bool source, const std::type_info*)
        requires(!Profiled)
        : zoq_function_scope(declaration, brief, file, source) {}
    // With a profile the function's measured stack words count against the configured stack.
    zoq_function_scope(const char* declaration, const char*, const char* file, bool source, const std::type_info*,
                       int, int, const ZOQ_NativeExecution::stack_profile* profile)
        requires(Profiled)
        : zoq_function_scope(declaration, file, source, enter(source, profile)) {}
    ~zoq_function_scope() {
        if constexpr (Profiled)
            if (caller_.measured) restore(caller_.value);
    }

private:
    // The caller's place on the logical stack. Saved only for a measured frame: the others leave
    // the logical stack as it is and the place unset (no stores on the path of every call).
    struct saved_position {
        bool measured = false;
        union {
            ZOQ_NativeExecution::stack_position value;
        };
        saved_position() {}
    };
    struct unsaved_position {};
    using caller_position = std::conditional_t<Profiled, saved_position, unsaved_position>;
    [[no_unique_address]] caller_position caller_;
    // A script function's frame counts towards the call-frame limit; the caller's depth is read
    // again here, as it was at entry.
    zoq_function_scope(const char* declaration, const char* file, bool source, const caller_position& caller)
        : frame(ZOQ_NativeExecution::state().innermost->depth + (source ? 1 : 0)), caller_(caller) {
        record.declaration = declaration;
        record.file = file;
    }
    // Run before the frame registers: a call that does not fit raises with its caller as the
    // innermost frame, and nothing is to restore.
    static caller_position enter(bool source, const ZOQ_NativeExecution::stack_profile* profile) {
        ZOQ_NativeExecution::thread_state& state = ZOQ_NativeExecution::state();
        if (source && state.innermost->depth >= limit()) overflow();
        caller_position caller;
        if constexpr (Profiled)
            if (profile && ZOQ_NativeExecution::configured.stack_words.load(std::memory_order_relaxed) > 0)
                enter_measured(state, *profile, caller);
        return caller;
    }
    // Out of line, so that the frames of unmeasured calls stay small enough to inline.
    [[gnu::noinline]] static void enter_measured(ZOQ_NativeExecution::thread_state& state,
                                                 const ZOQ_NativeExecution::stack_profile& profile,
                                                 saved_position& caller) {
        ZOQ_NativeExecution::stack_position frame;
        if (!ZOQ_NativeExecution::reserve_frame(state.stack, profile, state.call_line, state.call_column, frame))
            overflow();
        caller.measured = true;
        caller.value = state.stack;
        state.stack = frame;
    }
    // Out of line too: the frames of unmeasured calls then keep no address of the thread state.
    [[gnu::noinline]] static void restore(const ZOQ_NativeExecution::stack_position& caller) {
        ZOQ_NativeExecution::state().stack = caller;
    }
    [[noreturn, gnu::noinline, gnu::cold]] static void overflow() { zoq_raise("Stack overflow"); }
    static int limit() { return ZOQ_NativeExecution::configured.call_frames.load(std::memory_order_relaxed); }
};

zoq_function_scope(const char*, const char*, const char*, bool) -> zoq_function_scope<false>;
zoq_function_scope(const char*, const char*, const char*, bool, const std::type_info*) -> zoq_function_scope<false>;
zoq_function_scope(const char*, const char*, const char*, bool, const std::type_info*, int, int,
                   const ZOQ_NativeExecution::stack_profile*) -> zoq_function_scope<true>;

inline zoq_error_site zoq_current_site() {
    const ZOQ_NativeExecution::frame_record* record = ZOQ_NativeExecution::state().innermost;
    return {record->file, record->declaration, record->line};
}

// ---------------------------------------------------------------------------------------------
// Exception information of the last caught script exception

struct zoq_exception_record {
    std::string text;
    std::string file;
    std::string function;
    int line = 0;
};

inline zoq_exception_record& zoq_last_exception() {
    static thread_local zoq_exception_record record;
    return record;
}

#if !defined(ZOQ_STATIC_RUNTIME) || ZOQ_STATIC_RUNTIME != 2
inline void zoq_capture_exception_info [[gnu::used]] () {
    zoq_exception_record& record = zoq_last_exception();
    record = {};
    try {
        throw;
    } catch (const zoq_script_error& error) {
        record = {error.text(), error.site().file, error.site().function, error.site().line};
    } catch (const std::bad_alloc&) {
        record.text = "Out of memory";
    } catch (const std::exception& error) {
        record.text = error.what();
    } catch (...) {
        record.text = "Unknown exception";
    }
}
#else
void zoq_capture_exception_info();
#endif

inline string get_exception_info() { return zoq_last_exception().text; }
inline int get_exception_line() { return zoq_last_exception().line; }
inline string get_exception_function() { return zoq_last_exception().function; }
inline string get_exception_file() { return zoq_last_exception().file; }
inline void zoq_throw(const string& message = "") { zoq_raise(message.str()); }
// True while a terminal (Windows: a console window) is attached to the program.
inline bool is_console_available() { return zoq_runtime_console_available() != 0; }

// ---------------------------------------------------------------------------------------------
// Managed objects, the cycle collector and handles

// The shared owner of the object behind a handle: a std::shared_ptr<void> whose stored pointer is
// the object as a T*. Its words, counts and control blocks are those of a std::shared_ptr<T>,
// without an instantiation of the standard owner for each type; the destructor is the erased
// owner's own, one for all types.
template <class T>
class zoq_owner : std::shared_ptr<void> {
    using erased_owner = std::shared_ptr<void>;

public:
    zoq_owner() = default;
    zoq_owner(std::nullptr_t) noexcept {}
    // Shares the ownership of owner, pointing at object.
    template <class U>
    zoq_owner(std::shared_ptr<U> owner, T* object) noexcept : erased_owner(std::move(owner), erase(object)) {}
    template <class U>
    requires std::is_convertible_v<U*, T*> zoq_owner(std::shared_ptr<U> object) noexcept
        : erased_owner(std::move(object), erase(object.get())) {}
    template <class U>
    requires std::is_convertible_v<U*, T*> zoq_owner(const zoq_owner<U>& other) noexcept
        : erased_owner(other.erased(), erase(other.get())) {}
    template <class U>
    requires std::is_convertible_v<U*, T*> zoq_owner(zoq_owner<U>&& other) noexcept
        : erased_owner(static_cast<erased_owner&&>(other), erase(other.get())) {}

    T* get() const noexcept { return static_cast<T*>(erased_owner::get()); }
    T& operator*() const noexcept { return *get(); }
    T* operator->() const noexcept { return get(); }
    explicit operator bool() const noexcept { return get() != nullptr; }
    long use_count() const noexcept { return erased_owner::use_count(); }
    void swap(zoq_owner& other) noexcept { erased_owner::swap(other); }
    void reset() noexcept { erased_owner::reset(); }
    const std::shared_ptr<void>& erased() const noexcept { return *this; }

private:
    template <class>
    friend class zoq_owner;
    static void* erase(T* object) noexcept { return const_cast<std::remove_cv_t<T>*>(object); }
};

template <class T>
class zoq_ref_box;

// The owner's object as a T, under the same ownership; empty when the object is not a T. A T that
// is no managed object comes out of the box that a "ref" handle keeps it in.
template <class T, class U>
zoq_owner<T> zoq_owner_cast(const zoq_owner<U>& owner) {
    if constexpr (std::is_base_of_v<zoq_managed_object, U> && !std::is_base_of_v<zoq_managed_object, T>) {
        const auto* box = dynamic_cast<const zoq_ref_box<std::remove_cv_t<T>>*>(owner.get());
        return box ? zoq_owner<T>(box->held()) : nullptr;
    } else {
        if (T* object = dynamic_cast<T*>(owner.get())) return zoq_owner<T>(owner.erased(), object);
        return nullptr;
    }
}

// A weak reference to an owner's object: locked, it gives the owner, or an empty one once the
// object is gone.
template <class T>
class zoq_weak_owner {
public:
    zoq_weak_owner() = default;
    zoq_weak_owner(const zoq_owner<T>& owner) : owner_(owner.erased()) {}
    zoq_owner<T> lock() const {
        std::shared_ptr<void> owner = owner_.lock();
        T* object = static_cast<T*>(owner.get());
        return zoq_owner<T>(std::move(owner), object);
    }

private:
    std::weak_ptr<void> owner_;
};

namespace ZOQ_GC {

class collector;
inline collector& instance();

class collector {
public:
    void track(const std::shared_ptr<zoq_managed_object>& object) {
        std::lock_guard<std::mutex> lock(mutex_);
        objects_.push_back(object);
    }
    bool due() {
        std::lock_guard<std::mutex> lock(mutex_);
        return objects_.size() >= next_collection_;
    }
    // Frees every group of collected objects that only references from inside the group keep
    // alive. Returns the number of objects freed.
    std::size_t collect();
    // A collection when one is due, out of line: run after each collected object is made.
#if !defined(ZOQ_STATIC_RUNTIME) || ZOQ_STATIC_RUNTIME != 2
    [[gnu::used, gnu::noinline]] static void run_due() {
        if (instance().due()) instance().collect();
    }
#else
    static void run_due();
#endif
    std::size_t tracked() {
        std::lock_guard<std::mutex> lock(mutex_);
        return objects_.size();
    }
    // Ends a shared owner with one call in place of the inline count changes: the owner is
    // left empty, and only the count it held reaches the call.
    template <class T>
    [[gnu::always_inline]] static void release(zoq_owner<T>& owner) noexcept {
        void* words[2];
        static_assert(sizeof owner == sizeof words && sizeof owner == sizeof(std::shared_ptr<void>));
        std::memcpy(words, static_cast<void*>(&owner), sizeof words);
        ::new (static_cast<void*>(&owner)) zoq_owner<T>();
        if (words[1]) release(words[1]);
    }
#if !defined(ZOQ_STATIC_RUNTIME) || ZOQ_STATIC_RUNTIME != 2
    [[gnu::used, gnu::noinline]] static void release(void* count) noexcept {
        void* words[2] = {nullptr, count};
        std::shared_ptr<void> owner;
        std::memcpy(static_cast<void*>(&owner), words, sizeof words);
    }
#else
    static void release(void* count) noexcept;
#endif

private:
    std::mutex mutex_;
    std::vector<std::weak_ptr<zoq_managed_object>> objects_;
    std::size_t next_collection_ = 1024;
    bool collecting_ = false;
};

inline collector& instance() {
    static collector* shared = new collector();
    return *shared;
}

struct shutdown_collection {
    shutdown_collection() { instance(); }
    ~shutdown_collection() { instance().collect(); }
};

} // namespace ZOQ_GC

class zoq_managed_object {
public:
    bool zoq_source_finalized = false;
    std::weak_ptr<zoq_managed_object> zoq_self;
    zoq_managed_object() = default;
    zoq_managed_object(const zoq_managed_object&) {}
    zoq_managed_object& operator=(const zoq_managed_object&) { return *this; }
    virtual ~zoq_managed_object() = default;
    virtual void zoq_gc_references(zoq_gc_visitor&) {}
    virtual void zoq_gc_finalize() {}
    virtual int zoq_engine_event(int, const void*, const char**) { return -1; }
    // The shared owner of a new managed object, one for every class (no static_pointer_cast or
    // owner type of its own; defined in the SDK object where there is one): an object of a
    // collected class joins the collector.
#if !defined(ZOQ_STATIC_RUNTIME) || ZOQ_STATIC_RUNTIME != 2
    [[gnu::used]] static std::shared_ptr<zoq_managed_object> zoq_adopt(zoq_managed_object* object, bool collected) {
        std::shared_ptr<zoq_managed_object> owner(object);
        object->zoq_self = owner;
        if (collected) ZOQ_GC::instance().track(owner);
        return owner;
    }
#else
    static std::shared_ptr<zoq_managed_object> zoq_adopt(zoq_managed_object* object, bool collected);
#endif
    zoq_owner<zoq_managed_object> zoq_shared_self() const {
        std::shared_ptr<zoq_managed_object> self = zoq_self.lock();
        if (!self) zoq_raise("Null pointer access");
        return self;
    }
};

// What a "ref" handle holds for an object that is no managed object (an array, a grid): the
// object's owner, shared; the handle's identity is that object's.
class zoq_ref_box_base : public zoq_managed_object {
public:
    virtual const void* held_identity() const = 0;
};
template <class T>
class zoq_ref_box final : public zoq_ref_box_base {
public:
    explicit zoq_ref_box(zoq_owner<T> held) : held_(std::move(held)) {}
    const zoq_owner<T>& held() const { return held_; }
    const void* held_identity() const override { return held_.get(); }

private:
    zoq_owner<T> held_;
};

// The collector walks the handles an object holds. A visitor sees each handle that refers to a
// managed object, with a way to clear it.
class zoq_gc_visitor {
public:
    virtual ~zoq_gc_visitor() = default;
    virtual void handle(zoq_managed_object* target, long owners, void* slot, void (*clear)(void*)) = 0;
    // The clear of a handle field of type T.
    template <class T>
    static void reset(void* slot) {
        static_cast<T*>(slot)->reset();
    }
};

template <class T>
struct zoq_script_class_storage : std::false_type {};

template <class T>
struct zoq_class_name {
    static constexpr const char* value = nullptr;
};

template <class T>
concept zoq_script_class = requires {
    typename T::__zoq_script_type;
};

template <class T>
constexpr bool zoq_collected() {
    if constexpr (requires { T::zoq_script_gc; })
        return T::zoq_script_gc;
    else
        return false;
}

template <class T>
struct zoq_is_array : std::false_type {};
template <class T>
struct zoq_is_array<zoq_array<T>> : std::true_type {};
// Arrays and dictionaries: a temporary value or a list literal given for a handle makes a new object.
template <class T>
struct zoq_is_container : zoq_is_array<T> {};
template <class T>
struct zoq_is_handle : std::false_type {};
template <class T>
struct zoq_is_handle<zoq_handle<T>> : std::true_type {};

template <class T>
struct zoq_is_funcdef : std::false_type {};
template <class S>
struct zoq_is_funcdef<std::function<S>> : std::true_type {};

template <class T, class... Args>
zoq_owner<T> zoq_new_object(Args&&... args);

template <class T>
class zoq_handle {
public:
    using element_type = T;
    zoq_handle() = default;
    zoq_handle(std::nullptr_t) {}
    zoq_handle(const zoq_handle&) = default;
    zoq_handle(zoq_handle&&) noexcept = default;
    zoq_handle& operator=(const zoq_handle& other) {
        zoq_handle copy(other);
        return *this = std::move(copy);
    }
    // The object held before goes with the moved value, through the out-of-line release.
    zoq_handle& operator=(zoq_handle&& other) noexcept {
        zoq_handle moved(std::move(other));
        object_.swap(moved.object_);
        return *this;
    }
    zoq_handle(zoq_owner<T> object) : object_(std::move(object)) {}
    // An object that native code hands in under a standard owner.
    template <class U>
    requires std::is_convertible_v<U*, T*> zoq_handle(std::shared_ptr<U> object) : object_(std::move(object)) {}
    // A container value that ends here (a temporary, a returned local) moves into a new object.
    zoq_handle(T&& value) requires zoq_is_container<T>::value : object_(zoq_new_object<T>(std::move(value))) {}
    // So do a var and an engine object that a row returns by value (with its runtime state).
    template <class U>
    requires(std::is_same_v<U, T> && (std::is_same_v<U, var> || std::is_base_of_v<zoq_engine_object, U>))
    zoq_handle(U&& value) : object_(zoq_new_object<T>(std::move(value))) {}
    // A list literal given for a handle of a container makes a new one.
    template <class... E>
    requires zoq_is_container<T>::value zoq_handle(zoq_var_list<E...>&& list)
        : object_(zoq_new_object<T>(std::move(list))) {}
    // A funcdef handle takes any callable: a function, a lambda, a delegate or a funcdef value.
    // The function object is built first and moved in: one form of make_shared for each funcdef.
    template <class F>
    requires(zoq_is_funcdef<std::remove_cv_t<T>>::value && !zoq_is_handle<std::remove_cvref_t<F>>::value &&
             !std::is_same_v<std::remove_cvref_t<F>, std::nullptr_t> &&
             !std::is_same_v<std::remove_cvref_t<F>, zoq_owner<T>> &&
             std::is_constructible_v<std::remove_cv_t<T>, F&&>)
    zoq_handle(F&& callable)
        : object_(std::make_shared<std::remove_cv_t<T>>(std::remove_cv_t<T>(std::forward<F>(callable)))) {}
    // A handle taken of a script object (this, or an object behind another handle) shares its owner.
    template <class U>
    requires(std::is_base_of_v<zoq_managed_object, U> && std::is_convertible_v<U*, T*>) zoq_handle(U& object)
        : object_(zoq_owner_cast<U>(object.zoq_shared_self())) {}
    template <class U>
    requires(std::is_convertible_v<U*, T*> && !std::is_same_v<U, T>) zoq_handle(const zoq_handle<U>& other)
        : object_(other.shared()) {}
    // A "ref" handle of an array or a grid holds it in a box.
    template <class U>
    requires(std::is_same_v<T, zoq_managed_object> && zoq_is_container<std::remove_cv_t<U>>::value &&
             !std::is_base_of_v<zoq_managed_object, U>)
    zoq_handle(const zoq_handle<U>& other) {
        if (other) {
            auto* box = new zoq_ref_box<std::remove_cv_t<U>>(other.shared());
            object_ = zoq_owner<T>(zoq_managed_object::zoq_adopt(box, false));
        }
    }
    template <class U, bool W>
    requires(std::is_same_v<T, zoq_managed_object> && zoq_is_container<U>::value &&
             !std::is_base_of_v<zoq_managed_object, U>)
    zoq_handle(const zoq_owned_value<U, W>& owned) : zoq_handle(zoq_handle<U>(owned.shared())) {}
    // An object held by value hands out a handle to itself.
    template <class U, bool W>
    requires std::is_convertible_v<U*, T*> zoq_handle(const zoq_owned_value<U, W>& owned) : object_(owned.shared()) {}
    zoq_handle& operator=(std::nullptr_t) {
        reset();
        return *this;
    }
    // A class with an opAssign of other types takes such values into the referenced object; an object
    // that a handle can share (held by value, or a script object) rebinds the handle.
    template <class V>
    requires(requires { typename T::zoq_script_assignment; } && !zoq_is_handle<std::remove_cvref_t<V>>::value &&
             !std::is_same_v<std::remove_cvref_t<V>, zoq_owner<T>> && !zoq_is_owned<std::remove_cvref_t<V>>::value &&
             !std::is_base_of_v<zoq_managed_object, std::remove_cvref_t<V>>)
    zoq_handle& operator=(const V& value) {
        *checked() = value;
        return *this;
    }
    // A class with an implicit conversion converts through the object, to exactly that type.
    template <class U>
    requires(requires { typename T::zoq_script_conversion_type; } &&
             std::is_same_v<U, typename T::zoq_script_conversion_type>)
    operator U() const {
        return static_cast<U>(*checked());
    }
    // Conversions that the SDK declares as zoq_handle_conversion(const T&, std::type_identity<U>);
    // null gives U's default.
    template <class U>
    requires(requires(const T& object) {
        { zoq_handle_conversion(object, std::type_identity<U>{}) } -> std::same_as<U>;
    }) operator U() const {
        return object_ ? zoq_handle_conversion(*object_, std::type_identity<U>{}) : U();
    }

    // Where a value of its script class is wanted: the object, and a null handle raises.
    operator T&() const requires zoq_script_class<T> { return *checked(); }

    T* get() const { return object_.get(); }
    T& operator*() const { return *checked(); }
    T* operator->() const { return checked(); }
    explicit operator bool() const { return static_cast<bool>(object_); }
    const zoq_owner<T>& shared() const { return object_; }
    void reset() { ZOQ_GC::collector::release(object_); }
    // Made empty again after the call, so that the owner's own destructor is known to do nothing.
    ~zoq_handle() {
        ZOQ_GC::collector::release(object_);
        ::new (static_cast<void*>(&object_)) zoq_owner<T>();
    }

    template <class... Args>
    decltype(auto) operator()(Args&&... args) const {
        return (*checked())(std::forward<Args>(args)...);
    }
    template <class U>
    bool operator==(const zoq_handle<U>& other) const {
        return identity() == other.identity();
    }
    bool operator==(std::nullptr_t) const { return !object_; }
    const void* identity() const {
        if constexpr (std::is_same_v<T, zoq_managed_object>) {
            const auto* box = dynamic_cast<const zoq_ref_box_base*>(object_.get());
            return box ? box->held_identity() : dynamic_cast<const void*>(object_.get());
        } else if constexpr (std::is_polymorphic_v<T>)
            return dynamic_cast<const void*>(object_.get());
        else
            return object_.get();
    }

private:
    zoq_owner<T> object_;
    T* checked() const {
        if (!object_) zoq_raise("Null pointer access");
        return object_.get();
    }
};

// Allocates a script object in two phases: the storage under a shared owner, then the script
// constructor. A failed constructor releases the object, which runs its destructor chain.
template <class T, class... Args>
zoq_owner<T> zoq_new_object(Args&&... args) {
    if constexpr (std::is_const_v<T>) {
        // A const object is made as a mutable one: its constructor writes it.
        return zoq_new_object<std::remove_const_t<T>>(std::forward<Args>(args)...);
    } else if constexpr (zoq_script_class<T>) {
        T* created = new T(typename T::__zoq_base_construct_tag{});
        zoq_owner<T> object(zoq_managed_object::zoq_adopt(created, zoq_collected<T>()), created);
        if constexpr (requires { T::__zoq_stack_construct(std::forward<Args>(args)...); }) {
            using profiles = decltype(T::__zoq_stack_construct(std::forward<Args>(args)...));
            const ZOQ_NativeExecution::factory_frame factory(*profiles::factory);
            object->__zoq_construct(std::forward<Args>(args)...);
        } else {
            object->__zoq_construct(std::forward<Args>(args)...);
        }
        if constexpr (zoq_collected<T>()) {
            ZOQ_GC::collector::run_due();
        }
        return object;
    } else if constexpr (std::is_base_of_v<zoq_managed_object, T>) {
        T* created;
        if constexpr (std::is_constructible_v<T, Args&&...>)
            created = new T(std::forward<Args>(args)...);
        else
            created = new T{std::forward<Args>(args)...};
        return zoq_owner<T>(zoq_managed_object::zoq_adopt(created, false), created);
    } else {
        // Initialised by the allocation: no cleanup hands the caller's storage to the owner's
        // out-of-line destructor, so a local that receives the object can stay in registers.
        // A value that moves is built first and moved in: one form of make_shared for each type,
        // whatever the arguments (a var takes a value of any type).
        return [&] {
            if constexpr (std::is_constructible_v<T, Args&&...> && std::is_move_constructible_v<T>)
                return zoq_owner<T>(std::make_shared<T>(T(std::forward<Args>(args)...)));
            else if constexpr (std::is_constructible_v<T, Args&&...>)
                return zoq_owner<T>(std::make_shared<T>(std::forward<Args>(args)...));
            else
                return zoq_owner<T>(std::shared_ptr<T>(new T{std::forward<Args>(args)...}));
        }();
    }
}

template <class T>
struct zoq_is_function : std::false_type {};
template <class R, class... P>
struct zoq_is_function<std::function<R(P...)>> : std::true_type {};

template <class T, class... Args>
zoq_handle<T> zoq_make_handle(Args&&... args) {
    return zoq_handle<T>(zoq_new_object<T>(std::forward<Args>(args)...));
}

// A script object that a call returns by value, where it is used as an object: the call builds it
// in storage under a shared owner, so that it stays that one object (no copy, one destructor run)
// and "this" in its methods is a handle.
template <class Call>
auto zoq_held_value(Call&& call) {
    using T = std::remove_cv_t<decltype(call())>;
    static_assert(zoq_script_class<T>, "a held value is a script object returned by value");
    T* created = new T(call());
    zoq_handle<T> held(zoq_owner<T>(zoq_managed_object::zoq_adopt(created, zoq_collected<T>()), created));
    if constexpr (zoq_collected<T>()) {
        ZOQ_GC::collector::run_due();
    }
    return held;
}

// Copies an object for value semantics: script classes through default construction and
// assignment, everything else through its copy constructor.
template <class T>
zoq_owner<T> zoq_copy_object(const T& source) {
    if constexpr (std::is_const_v<T>) {
        return zoq_copy_object<std::remove_const_t<T>>(source);
    } else if constexpr (zoq_script_class<T> && requires(T & target) { target.__zoq_construct(source); }) {
        return zoq_new_object<T>(source);
    } else if constexpr (zoq_script_class<T>) {
        zoq_owner<T> copy = zoq_new_object<T>();
        *copy = source;
        return copy;
    } else {
        return zoq_new_object<T>(source);
    }
}

// ---------------------------------------------------------------------------------------------
// Owned values: independently owned storage for objects held by value

struct zoq_empty_field_t {};
inline constexpr zoq_empty_field_t zoq_empty_field{};
struct zoq_assigned_value_t {};
inline constexpr zoq_assigned_value_t zoq_assigned_value{};
struct zoq_default_first_t {};
inline constexpr zoq_default_first_t zoq_default_first{};

// Reaches only an operator that takes V itself, not one that needs V converted to a class first.
template <class V>
struct zoq_exact_operand {
    operator const V&() const;
};

template <class T, bool Writable>
class zoq_owned_value {
public:
    using value_type = T;
    using element_type = T;
    zoq_owned_value() : object_(zoq_new_object<T>()) {}
    zoq_owned_value(zoq_empty_field_t) {}
    template <class... Args>
    zoq_owned_value(std::in_place_t, Args&&... args) : object_(zoq_new_object<T>(std::forward<Args>(args)...)) {}
    zoq_owned_value(const zoq_owned_value& other)
        : object_(other.object_ ? zoq_copy_object<T>(*other.object_) : nullptr) {}
    template <bool W>
    zoq_owned_value(const zoq_owned_value<T, W>& other)
        : object_(other.shared() ? zoq_copy_object<T>(*other.shared()) : nullptr) {}
    zoq_owned_value(zoq_owned_value&&) noexcept = default;
    zoq_owned_value(const T& value) : object_(zoq_copy_object<T>(value)) {}
    template <class V>
    requires(!std::is_same_v<std::remove_cvref_t<V>, T> && !std::is_same_v<std::remove_cvref_t<V>, zoq_owned_value> &&
             !zoq_is_handle<std::remove_cvref_t<V>>::value &&
             !std::is_same_v<std::remove_cvref_t<V>, zoq_empty_field_t>) zoq_owned_value(V&& value) {
        if constexpr (std::is_constructible_v<T, V&&> && !zoq_script_class<T>) {
            object_ = zoq_new_object<T>(std::forward<V>(value));
        } else {
            object_ = zoq_new_object<T>();
            *object_ = std::forward<V>(value);
        }
    }
    template <class U>
    zoq_owned_value(const zoq_handle<U>& handle) : object_(zoq_copy_object<T>(*handle)) {}
    // Initialised by assignment: the value first, then the default object that it is assigned to. A
    // class's own opAssign is given a value of another type converted to the class before that.
    template <class V>
    zoq_owned_value(zoq_assigned_value_t, V&& source) {
        using D = std::remove_cvref_t<V>;
        if constexpr (requires { typename T::zoq_script_assignment; } && !zoq_script_class<D> &&
                      !zoq_is_handle<D>::value && !zoq_is_owned<D>::value && std::is_constructible_v<T, V&&> &&
                      !requires(T& target, zoq_exact_operand<D> operand) { target.opAssign(operand); }) {
            const T converted(std::forward<V>(source));
            object_ = zoq_new_object<T>();
            *object_ = converted;
        } else {
            object_ = zoq_new_object<T>();
            *object_ = zoq_deref(std::forward<V>(source));
        }
    }

    // The object is default constructed before the value is made, then assigned it.
    template <class F>
    zoq_owned_value(zoq_default_first_t, F&& value) : object_(zoq_new_object<T>()) {
        *object_ = zoq_deref(value());
    }

    zoq_owned_value& operator=(const zoq_owned_value& other) {
        if (this != &other) value() = other.value();
        return *this;
    }
    template <class V>
    requires(!std::is_same_v<std::remove_cvref_t<V>, zoq_owned_value>) zoq_owned_value& operator=(V&& other) {
        if constexpr (requires {
                          other.shared();
                          *other;
                      })
            value() = *other;
        else
            value() = std::forward<V>(other);
        return *this;
    }

    static zoq_owned_value zoq_adopt(const zoq_handle<T>& handle) {
        zoq_owned_value owned{zoq_empty_field};
        owned.object_ = handle.shared();
        return owned;
    }
    void zoq_initialize(zoq_owned_value&& source) {
        if (!object_) object_ = std::move(source.object_);
    }

    T& value() const {
        if (!object_) zoq_raise("Null pointer access");
        return *object_;
    }
    operator T&() const { return value(); }
    // Like a handle: the object's implicit conversion and its call operator.
    template <class U>
    requires(requires { typename T::zoq_script_conversion_type; } &&
             std::is_same_v<U, typename T::zoq_script_conversion_type>)
    operator U() const {
        return static_cast<U>(value());
    }
    template <class... Args>
    decltype(auto) operator()(Args&&... args) const {
        return value()(std::forward<Args>(args)...);
    }
    T* operator->() const { return &value(); }
    T& operator*() const { return value(); }
    const zoq_owner<T>& shared() const { return object_; }
    void reset() { object_.reset(); }
    template <class Index>
    decltype(auto) operator[](Index&& index) const {
        return value()[std::forward<Index>(index)];
    }
    // Only the count reaches the out-of-line release, never the value's storage, so loops reach
    // the object without reloading the pointer.
    [[gnu::always_inline]] ~zoq_owned_value() {
        ZOQ_GC::collector::release(object_);
        ::new (static_cast<void*>(&object_)) zoq_owner<T>();
    }

private:
    zoq_owner<T> object_;
};


template <class Phase, class Member>
Member zoq_default_field(const Member&) {
    return Member{};
}
// The default phase of an empty owned field; the phase number keeps the call
// dependent, so a phase that no constructor runs is never instantiated.
template <int Phase, class T, bool W>
void zoq_default_field(zoq_owned_value<T, W>& member) {
    member.zoq_initialize(zoq_owned_value<T, W>{});
}

// ---------------------------------------------------------------------------------------------
// Value access

// An object given by reference, or a temporary, comes back as it is (a temporary lives to the
// end of the expression that made it); no call of an object given by reference can throw.
template <class T>
auto zoq_deref(T&& x) noexcept(std::is_lvalue_reference_v<T> && !zoq_is_handle<std::remove_cvref_t<T>>::value &&
                               !zoq_is_owned<std::remove_cvref_t<T>>::value &&
                               !std::is_pointer_v<std::remove_cvref_t<T>>) -> decltype(auto) {
    using D = std::remove_cvref_t<T>;
    if constexpr (zoq_is_handle<D>::value || zoq_is_owned<D>::value) {
        return *x;
    } else if constexpr (std::is_pointer_v<D>) {
        if (!x) zoq_raise("Null pointer access: pointer is null");
        return *x;
    } else if constexpr (std::is_lvalue_reference_v<T>) {
        return (x);
    } else {
        return static_cast<T&&>(x);
    }
}

template <class T>
auto zoq_field_value(T&& x) noexcept(std::is_lvalue_reference_v<T> && !zoq_is_owned<std::remove_cvref_t<T>>::value)
    -> decltype(auto) {
    using D = std::remove_cvref_t<T>;
    if constexpr (zoq_is_owned<D>::value)
        return x.value();
    else if constexpr (std::is_lvalue_reference_v<T>)
        return (x);
    else
        return D(std::move(x));
}

// An element of a container; of a container value that ends with the call reading it (one that a
// get accessor returns) a copy.
template <class C, class I>
decltype(auto) zoq_element_of(C&& container, I&& index) {
    if constexpr (std::is_lvalue_reference_v<C> || zoq_is_handle<std::remove_cvref_t<C>>::value)
        return zoq_deref(container)[std::forward<I>(index)];
    else
        return std::remove_cvref_t<decltype(zoq_deref(container)[index])>(zoq_deref(container)[index]);
}

// The handle through which a method is called, held for the call: the method may drop the last
// other handle to its own object.
template <class T>
decltype(auto) zoq_kept(T&& object) {
    if constexpr (zoq_is_handle<std::remove_cvref_t<T>>::value)
        return std::remove_cvref_t<T>(object);
    else
        return std::forward<T>(object);
}

template <class T>
zoq_handle<T> zoq_handle_of(const zoq_handle<T>& handle) {
    return handle;
}
// "@h = ..." rebinds the handle variable itself.
template <class T>
zoq_handle<T>& zoq_handle_of(zoq_handle<T>& handle) {
    return handle;
}
// "@f" of a function: the function, which a funcdef handle takes.
template <class R, class... A>
auto zoq_handle_of(R (&function)(A...)) {
    return &function;
}
template <class T, bool W>
zoq_handle<T> zoq_handle_of(const zoq_owned_value<T, W>& owned) {
    return zoq_handle<T>(owned.shared());
}
// "@this" of a script object: shares the ownership of the handle that created it.
template <class T>
requires std::is_base_of_v<zoq_managed_object, T> zoq_handle<T> zoq_handle_of(T& object) {
    return zoq_handle<T>(zoq_owner_cast<T>(object.zoq_shared_self()));
}

template <class T>
const void* zoq_handle_identity(const zoq_handle<T>& handle) {
    return handle.identity();
}
// A handle of a script function is that function: two handles of one function are the same.
template <class R, class... P>
const void* zoq_handle_identity(const zoq_handle<std::function<R(P...)>>& handle) {
    if (const std::function<R(P...)>* function = handle.get())
        if (R (*const* target)(P...) = function->template target<R (*)(P...)>())
            return reinterpret_cast<const void*>(*target);
    return handle.identity();
}

template <class L, class R>
bool zoq_identity_equal(const L& left, const R& right) {
    auto identity = [](const auto& value) -> const void* {
        using V = std::remove_cvref_t<decltype(value)>;
        if constexpr (std::is_same_v<V, std::nullptr_t>)
            return nullptr;
        else if constexpr (std::is_function_v<V>)
            return reinterpret_cast<const void*>(&value);
        else if constexpr (zoq_is_handle<V>::value)
            return zoq_handle_identity(value);
        else if constexpr (zoq_is_owned<V>::value)
            return zoq_handle<typename V::value_type>(value.shared()).identity();
        else if constexpr (std::is_polymorphic_v<V>)
            return dynamic_cast<const void*>(&value);
        else
            return &value;
    };
    return identity(left) == identity(right);
}

template <class T>
// Releases what a global holds, before static destruction: a held object or handle, or the
// elements of a container (whose objects may still run script destructors).
void zoq_release_global(T& global) noexcept {
    if constexpr (requires { global.reset(); })
        global.reset();
    else if constexpr (requires { global.delete_all(); })
        global.delete_all();
    else if constexpr (requires { global.resize(0u); } && !std::is_same_v<T, string>)
        global.resize(0u);
}

// The implicit copy of a script class takes only an object of the very class of the target: through
// base handles the two may differ.
template <class Target, class Source>
auto zoq_assign_through_handle(Target& target, Source&& source) -> decltype(auto) {
    auto& object = zoq_deref(target);
    using Object = std::remove_cvref_t<decltype(object)>;
    if constexpr (zoq_script_class<Object> && !requires { typename Object::zoq_script_assignment; }) {
        const auto& value = zoq_deref(source);
        if (typeid(object) != typeid(value)) zoq_raise("Mismatching types in value assignment");
    }
    return (object = zoq_deref(std::forward<Source>(source)));
}

// A real converts to an integer as the processor's signed truncating conversion does, 32-bit for the
// types up to 32 bits (uint too) and 64-bit for the others: out-of-range values and NaN give its
// "integer indefinite" value, so uint(3e9) is 2147483648.
template <class T>
T zoq_real_to_integer(double value) {
    if constexpr (std::is_same_v<T, bool>) {
        return value != 0;
    } else if constexpr (sizeof(T) <= 4) {
        const int32 wide = (value >= -2147483648.0 && value < 2147483648.0) ? static_cast<int32>(value) : INT32_MIN;
        return static_cast<T>(wide);
    } else {
        const int64 wide =
            (value >= -9223372036854775808.0 && value < 9223372036854775808.0) ? static_cast<int64>(value) : INT64_MIN;
        return static_cast<T>(wide);
    }
}

template <class Field, class Value>
auto zoq_assign_field(Field& field, Value&& value) -> decltype(auto) {
    if constexpr (std::is_integral_v<Field> && std::is_floating_point_v<std::remove_cvref_t<decltype(value())>>)
        field = zoq_real_to_integer<Field>(value());
    else
        field = value();
    return zoq_field_value(field);
}

template <class T>
void zoq_reset_out(T& value) {
    if constexpr (zoq_is_owned<T>::value)
        value.value() = typename T::value_type{};
    else
        value = T{};
}

class zoq_parameter_release {
public:
    template <class... Parameters>
    explicit zoq_parameter_release(Parameters&...) {}
};

template <class T>
struct zoq_default_ref {
    T value{};
    operator T&() && { return value; }
    operator T&() & { return value; }
};

template <class T>
auto zoq_copy_constructor_argument(T&& x) -> decltype(auto) {
    return zoq_field_value(std::forward<T>(x));
}
template <class T>
auto zoq_const_copy_constructor_argument(const T& x) -> decltype(auto) {
    return zoq_field_value(x);
}
template <class T>
auto zoq_copy_reference_value(const T& x) {
    return std::remove_cvref_t<decltype(zoq_field_value(x))>(zoq_field_value(x));
}

template <class T, class V>
T zoq_assignment_initialize(V&& value) {
    if constexpr (std::is_default_constructible_v<T> && std::is_assignable_v<T&, V&&>) {
        T result{};
        result = std::forward<V>(value);
        return result;
    } else {
        return T(std::forward<V>(value));
    }
}

template <class T>
auto zoq_string_operand(T&& x) -> decltype(auto) {
    using D = std::remove_cvref_t<T>;
    if constexpr (zoq_is_handle<D>::value) {
        if constexpr (requires { x->opImplConv(); })
            return string(x->opImplConv());
        else if constexpr (requires { x->opConv(); })
            return string(x->opConv());
        else
            return std::forward<T>(x);
    } else if constexpr (!std::is_same_v<D, string> && requires { x.opImplConv(); }) {
        return string(x.opImplConv());
    } else {
        return std::forward<T>(x);
    }
}

// Only the chosen branch runs. Branches of one type keep it (a reference stays assignable);
// otherwise both give their common value type (int& with int, a handle with null).
template <class Choice, class Then, class Else>
auto zoq_conditional(Choice&& choice, Then&& then_branch, Else&& else_branch) -> decltype(auto) {
    using ThenResult = decltype(then_branch());
    using ElseResult = decltype(else_branch());
    if constexpr (std::is_same_v<ThenResult, ElseResult>) {
        if (choice) return then_branch();
        return else_branch();
    } else {
        using Result = std::common_type_t<std::decay_t<ThenResult>, std::decay_t<ElseResult>>;
        if (choice) return Result(then_branch());
        return Result(else_branch());
    }
}

// ---------------------------------------------------------------------------------------------
// Arithmetic

template <class T>
auto zoq_bit_not(T value) {
    // An integer keeps its own type: ~ on uint8 or uint16 must not widen to int.
    if constexpr (std::is_integral_v<T>)
        return static_cast<T>(~value);
    else
        return ~value;
}

// An object operand (a class or engine object, by value or by handle) of a helper operator calls
// its operator method, or the right operand's reversed one, on the object itself.
#define ZOQ_OPERATOR_METHOD_HELPER(helper, method)                                                                 \
    template <class L, class R>                                                                                    \
    concept zoq_has_operator_method_##method =                                                                     \
        requires(L& l, R& r) { zoq_deref(l).method(r); } || requires(L& l, R& r) { zoq_deref(r).method##_r(l); }; \
    template <class L, class R>                                                                                    \
        requires zoq_has_operator_method_##method<L, R>                                                            \
    decltype(auto) helper(L&& left, R&& right) {                                                                   \
        if constexpr (requires { zoq_deref(left).method(right); })                                                 \
            return zoq_deref(left).method(std::forward<R>(right));                                                 \
        else                                                                                                       \
            return zoq_deref(right).method##_r(std::forward<L>(left));                                             \
    }
ZOQ_OPERATOR_METHOD_HELPER(zoq_divide, opDiv)
ZOQ_OPERATOR_METHOD_HELPER(zoq_modulo, opMod)
ZOQ_OPERATOR_METHOD_HELPER(zoq_power, opPow)
ZOQ_OPERATOR_METHOD_HELPER(zoq_shift_left, opShl)
ZOQ_OPERATOR_METHOD_HELPER(zoq_shift_right_logical, opShr)
ZOQ_OPERATOR_METHOD_HELPER(zoq_shift_right_arithmetic, opUShr)
#undef ZOQ_OPERATOR_METHOD_HELPER

template <class L, class R>
    requires(!zoq_has_operator_method_opDiv<L, R>)
auto zoq_divide(L left, R right) {
    using Result = decltype(left / right);
    if (right == 0) zoq_raise("Divide by zero"); // reals too
    if constexpr (std::is_integral_v<Result>) {
        if constexpr (std::is_signed_v<Result>) {
            if (static_cast<Result>(right) == -1 && static_cast<Result>(left) == std::numeric_limits<Result>::min())
                zoq_raise("Overflow in integer division");
        }
    }
    return static_cast<Result>(left / right);
}

template <class L, class R>
    requires(!zoq_has_operator_method_opMod<L, R>)
auto zoq_modulo(L left, R right) {
    using Result = decltype(left + right);
    if (right == 0) zoq_raise("Divide by zero"); // reals too
    if constexpr (std::is_integral_v<Result>) {
        if constexpr (std::is_signed_v<Result>) {
            if (static_cast<Result>(right) == -1 && static_cast<Result>(left) == std::numeric_limits<Result>::min())
                zoq_raise("Overflow in integer division");
        }
        return static_cast<Result>(left % right);
    } else {
        return static_cast<Result>(std::fmod(static_cast<Result>(left), static_cast<Result>(right)));
    }
}

template <class L, class R>
    requires(!zoq_has_operator_method_opPow<L, R>)
auto zoq_power(L base, R exponent) {
    using Result = decltype(base + exponent);
    if constexpr (std::is_integral_v<Result>) {
        // 0 ** 0 and 0 ** -n overflow; any other negative exponent truncates to 0; a result whose
        // magnitude passes the largest positive value overflows, the smallest negative one too.
        if (base == 0 && exponent <= 0) zoq_raise("Overflow in exponent operation");
        if constexpr (std::is_signed_v<Result>) {
            if (exponent < 0) return Result(0);
        }
        Result result = 1, factor = static_cast<Result>(base);
        for (auto e = exponent; e > 0; e /= 2) {
            if (e % 2 && __builtin_mul_overflow(result, factor, &result)) zoq_raise("Overflow in exponent operation");
            if (e > 1 && __builtin_mul_overflow(factor, factor, &factor)) zoq_raise("Overflow in exponent operation");
        }
        if constexpr (std::is_signed_v<Result>) {
            if (result == std::numeric_limits<Result>::min()) zoq_raise("Overflow in exponent operation");
        }
        return result;
    } else {
        const auto result = static_cast<Result>(std::pow(static_cast<double>(base), static_cast<double>(exponent)));
        if (result == std::numeric_limits<Result>::infinity()) zoq_raise("Overflow in exponent operation");
        return result;
    }
}

// Shifts have the type of the left operand, widened to 32 bits with its signedness (C++ makes
// uint8 and uint16 signed), and use the count modulo that width, as the processor does.
template <class L>
using zoq_shift_result = std::conditional_t<std::is_unsigned_v<L>, std::make_unsigned_t<decltype(+std::declval<L>())>,
                                            decltype(+std::declval<L>())>;

template <class L, class R>
    requires(!zoq_has_operator_method_opShl<L, R>)
auto zoq_shift_left(L left, R count) {
    using Result = zoq_shift_result<L>;
    using Bits = std::make_unsigned_t<Result>;
    return static_cast<Result>(static_cast<Bits>(left) << (static_cast<unsigned>(count) % (sizeof(Result) * 8)));
}

// ">>": the vacated bits are zero.
template <class L, class R>
    requires(!zoq_has_operator_method_opShr<L, R>)
auto zoq_shift_right_logical(L left, R count) {
    using Result = zoq_shift_result<L>;
    using Bits = std::make_unsigned_t<Result>;
    return static_cast<Result>(static_cast<Bits>(static_cast<Result>(left)) >>
                               (static_cast<unsigned>(count) % (sizeof(Result) * 8)));
}

// ">>>": the vacated bits copy the sign bit.
template <class L, class R>
    requires(!zoq_has_operator_method_opUShr<L, R>)
auto zoq_shift_right_arithmetic(L left, R count) {
    using Result = zoq_shift_result<L>;
    using Signed = std::make_signed_t<Result>;
    return static_cast<Result>(static_cast<Signed>(static_cast<Result>(left)) >>
                               (static_cast<unsigned>(count) % (sizeof(Result) * 8)));
}

// An operation between integers of different signedness: both operands converted to one type, signed
// or unsigned as the language decides, as wide as C++ makes the two.
template <bool Signed, class L, class R, class Operation>
auto zoq_mixed_sign(L left, R right, Operation operation) {
    using Wide = decltype(left + right);
    using Common = std::conditional_t<Signed, std::make_signed_t<Wide>, std::make_unsigned_t<Wide>>;
    return operation(static_cast<Common>(left), static_cast<Common>(right));
}

// A compound assignment between integers of different signedness, the operation run as above.
template <bool Signed, class L, class R, class Operation>
L& zoq_mixed_sign_assign(L& left, R right, Operation operation) {
    left = static_cast<L>(zoq_mixed_sign<Signed>(left, right, operation));
    return left;
}

// The value a compound assignment stores into a T: a real converts to an integer as above.
template <class T, class V>
T zoq_stored_number(V value) {
    if constexpr (std::is_integral_v<T> && std::is_floating_point_v<V>)
        return zoq_real_to_integer<T>(value);
    else
        return static_cast<T>(value);
}

// "+=", "-=" and "*=" of a real to an integer: the operation runs on reals.
template <class L, class R, class Operation>
L& zoq_real_operation_assign(L& left, R right, Operation operation) {
    left = zoq_stored_number<L>(operation(left, right));
    return left;
}

// A script object's own compound operator method (opDivAssign, ...) serves where it has one.
#define ZOQ_COMPOUND_ASSIGNMENT(name, method)                                                                          \
    template <class L, class R>                                                                                        \
    decltype(auto) name##_assign(L& left, R right) {                                                                   \
        if constexpr (requires { zoq_deref(left).method##Assign(right); }) {                                          \
            return zoq_deref(left).method##Assign(right);                                                              \
        } else {                                                                                                       \
            left = zoq_stored_number<L>(name(left, right));                                                            \
            return (left);                                                                                             \
        }                                                                                                              \
    }
ZOQ_COMPOUND_ASSIGNMENT(zoq_divide, opDiv)
ZOQ_COMPOUND_ASSIGNMENT(zoq_modulo, opMod)
ZOQ_COMPOUND_ASSIGNMENT(zoq_power, opPow)
ZOQ_COMPOUND_ASSIGNMENT(zoq_shift_left, opShl)
ZOQ_COMPOUND_ASSIGNMENT(zoq_shift_right_logical, opShr)
ZOQ_COMPOUND_ASSIGNMENT(zoq_shift_right_arithmetic, opUShr)
#undef ZOQ_COMPOUND_ASSIGNMENT

template <class T, class V>
T zoq_numeric_cast(const V& value) {
    if constexpr (zoq_is_handle<V>::value || zoq_is_owned<V>::value) {
        return zoq_numeric_cast<T>(zoq_deref(value));
    } else if constexpr (std::is_floating_point_v<V> && std::is_integral_v<T>) {
        return zoq_real_to_integer<T>(static_cast<double>(value));
    } else if constexpr (std::is_arithmetic_v<V> || std::is_enum_v<V>) {
        return static_cast<T>(value);
    } else if constexpr (requires { requires std::is_same_v<std::remove_cvref_t<decltype(value.opImplConv())>, T>; }) {
        return value.opImplConv();
    } else if constexpr (requires { requires std::is_same_v<std::remove_cvref_t<decltype(value.opConv())>, T>; }) {
        return value.opConv();
    } else if constexpr (requires { static_cast<T>(value.opImplConv()); }) {
        return static_cast<T>(value.opImplConv());
    } else if constexpr (requires { value.opConv(); }) {
        return static_cast<T>(value.opConv());
    } else {
        return static_cast<T>(value);
    }
}

// Explicit casts: a handle cast yields null when the object is not of the target class.
template <class T, class V>
auto zoq_cast(V&& value) {
    using D = std::remove_cvref_t<V>;
    if constexpr (zoq_is_handle<T>::value && zoq_is_handle<D>::value &&
                  requires(const typename D::element_type& held, T& target) { held.retrieve(target); }) {
        // A var (or any) gives the handle it holds when that is of the target class, else null.
        T result;
        if (value.get()) value.get()->retrieve(result);
        return result;
    } else if constexpr (std::is_same_v<D, var> && (zoq_is_handle<T>::value || zoq_is_funcdef<T>::value)) {
        // So does a var value (a dictionary's); a funcdef names the handle type.
        std::conditional_t<zoq_is_handle<T>::value, T, zoq_handle<T>> result;
        value.retrieve(result);
        return result;
    } else if constexpr (zoq_is_handle<T>::value && (zoq_is_handle<D>::value || zoq_is_owned<D>::value)) {
        return T(zoq_owner_cast<typename T::element_type>(value.shared()));
    } else if constexpr (zoq_is_handle<T>::value && std::is_same_v<D, std::nullptr_t>) {
        return T();
    } else if constexpr (zoq_is_handle<T>::value && std::is_base_of_v<zoq_managed_object, D>) {
        // An object is cast through a handle of it; a temporary becomes a new object first.
        if constexpr (std::is_lvalue_reference_v<V> && requires { zoq_handle_of(value); })
            return zoq_cast<T>(zoq_handle_of(value));
        else
            return zoq_cast<T>(zoq_held_value([&]() { return D(std::move(value)); }));
    } else if constexpr (std::is_arithmetic_v<T>) {
        return zoq_numeric_cast<T>(value);
    } else {
        return static_cast<T>(std::forward<V>(value));
    }
}

template <class X, class Method>
auto zoq_script_ref_cast(const X& x, Method&& method) {
    decltype(auto) value = zoq_field_value(x);
    using D = std::remove_cvref_t<decltype(value)>;
    if constexpr (zoq_is_handle<D>::value) {
        using Result = decltype(method(*value));
        if (!value) return Result{};
        return method(*value);
    } else {
        return method(value);
    }
}

// ---------------------------------------------------------------------------------------------
// Math: the functions that script calls reach as zoq_math::name. Programs are compiled without the
// compiler's built-in versions, so results come from the C library of the target.

namespace zoq_math {
using ::acosf;
using ::asinf;
using ::atan2f;
using ::atanf;
using ::ceilf;
using ::cosf;
using ::floorf;
using ::logf;
using ::powf;
using ::sinf;
using ::sqrtf;
using ::tanf;
using std::abs;
using std::acos;
using std::acosh;
using std::asin;
using std::asinh;
using std::atan;
using std::atan2;
using std::atanh;
using std::cbrt;
using std::ceil;
using std::copysign;
using std::cos;
using std::cosh;
using std::erf;
using std::erfc;
using std::exp;
using std::exp2;
using std::expm1;
using std::fdim;
using std::floor;
using std::fma;
using std::fmax;
using std::fmin;
using std::fmod;
using std::fpclassify;
using std::frexp;
using std::hypot;
using std::ilogb;
using std::ldexp;
using std::log;
using std::log10;
using std::log1p;
using std::log2;
using std::logb;
using std::modf;
using std::nearbyint;
using std::nextafter;
using std::nexttoward;
using std::pow;
using std::remainder;
using std::remquo;
using std::rint;
using std::scalbn;
using std::sin;
using std::sinh;
using std::sqrt;
using std::tan;
using std::tanh;
using std::trunc;
// The script's out parameters are references.
inline float remquo(float a, float b, int& quo) { return std::remquo(a, b, &quo); }
inline double remquo(double a, double b, int& quo) { return std::remquo(a, b, &quo); }
inline float frexp(float x, int& exp) { return std::frexp(x, &exp); }
inline double frexp(double x, int& exp) { return std::frexp(x, &exp); }
inline float modf(float num, float& iptr) { return std::modf(num, &iptr); }
inline double modf(double num, double& iptr) { return std::modf(num, &iptr); }
} // namespace zoq_math

// The engine's numeric constants: limits and the machine parameters of float and double (the
// exponents of epsilon and of the negative epsilon, exponent bits, rounding mode 5: to nearest,
// gradual underflow; no guard digits), and the time spans in microseconds.
inline constexpr float FLOAT_MAX = std::numeric_limits<float>::max();
inline constexpr float FLOAT_MIN_NORMALIZED = std::numeric_limits<float>::min();
inline constexpr double DOUBLE_MAX = std::numeric_limits<double>::max();
inline constexpr double DOUBLE_MIN_NORMALIZED = std::numeric_limits<double>::min();
inline constexpr int FLOAT_RADIX = std::numeric_limits<float>::radix;
inline constexpr int FLOAT_MANTISSA_DIGITS = std::numeric_limits<float>::digits;
inline constexpr int FLOAT_EPSILON_EXPONENT = 1 - std::numeric_limits<float>::digits;
inline constexpr float FLOAT_EPSILON = std::numeric_limits<float>::epsilon();
inline constexpr int FLOAT_NEG_EPSILON_EXPONENT = -std::numeric_limits<float>::digits;
inline constexpr float FLOAT_NEG_EPSILON = std::numeric_limits<float>::epsilon() / 2;
inline constexpr int FLOAT_EXPONENT_BITS = 8;
inline constexpr int FLOAT_MIN_EXPONENT = std::numeric_limits<float>::min_exponent - 1;
inline constexpr int FLOAT_MAX_EXPONENT = std::numeric_limits<float>::max_exponent;
inline constexpr int FLOAT_ROUNDING_MODE = 5;
inline constexpr int FLOAT_GUARD_DIGITS = 0;
inline constexpr int DOUBLE_RADIX = std::numeric_limits<double>::radix;
inline constexpr int DOUBLE_MANTISSA_DIGITS = std::numeric_limits<double>::digits;
inline constexpr int DOUBLE_EPSILON_EXPONENT = 1 - std::numeric_limits<double>::digits;
inline constexpr double DOUBLE_EPSILON = std::numeric_limits<double>::epsilon();
inline constexpr int DOUBLE_NEG_EPSILON_EXPONENT = -std::numeric_limits<double>::digits;
inline constexpr double DOUBLE_NEG_EPSILON = std::numeric_limits<double>::epsilon() / 2;
inline constexpr int DOUBLE_EXPONENT_BITS = 11;
inline constexpr int DOUBLE_MIN_EXPONENT = std::numeric_limits<double>::min_exponent - 1;
inline constexpr int DOUBLE_MAX_EXPONENT = std::numeric_limits<double>::max_exponent;
inline constexpr int DOUBLE_ROUNDING_MODE = 5;
inline constexpr int DOUBLE_GUARD_DIGITS = 0;
inline constexpr int64 MICROSECONDS = 1;
inline constexpr int64 MILLISECONDS = 1000 * MICROSECONDS;
inline constexpr int64 SECONDS = 1000 * MILLISECONDS;
inline constexpr int64 MINUTES = 60 * SECONDS;
inline constexpr int64 HOURS = 60 * MINUTES;
inline constexpr int64 DAYS = 24 * HOURS;

// The math functions that script calls reach by their own names. Bit counts use the portable
// forms of <bit>; rounding and classification come from the C library of the target.
inline float fp_from_IEEE(uint raw) { return std::bit_cast<float>(raw); }
inline uint fp_to_IEEE(float fp) { return std::bit_cast<uint>(fp); }
inline double fpFromIEEE(uint64 raw) { return std::bit_cast<double>(raw); }
inline uint64 fpToIEEE(double fp) { return std::bit_cast<uint64>(fp); }
inline bool close_to(float a, float b, float epsilon = 0.00001f) { return std::fabs(a - b) <= epsilon; }
inline bool close_to(double a, double b, double epsilon = 0.0000000001) { return std::fabs(a - b) <= epsilon; }
inline float absf(float v) { return std::fabs(v); }
inline float lerp(float a, float b, float c) { return a + (b - a) * c; }
inline double lerp(double a, double b, double c) { return a + (b - a) * c; }
inline float calculate_gamma(float x) { return std::tgamma(x); }
inline double calculate_gamma(double x) { return std::tgamma(x); }
inline float calculate_lgamma(float x) { return std::lgamma(x); }
inline double calculate_lgamma(double x) { return std::lgamma(x); }
inline double dmax(double a, double b) { return std::fmax(a, b); }
inline double dmin(double a, double b) { return std::fmin(a, b); }
// round(value) with one argument is the C library's, rounding halves away from zero.
// The power of ten is built by multiplication, exact up to 1e22 on every target.
inline double round(double value, int precision) {
    if (precision == 0 || !std::isfinite(value)) return std::round(value);
    double scale = 1;
    for (int i = 0; i < (precision < 0 ? -precision : precision) && std::isfinite(scale); i++) scale *= 10;
    if (precision < 0) return std::round(value / scale) * scale;
    const double scaled = value * scale;
    return std::isfinite(scaled) ? std::round(scaled) / scale : value;
}
inline int clamp(int value, int min, int max) { return value < min ? min : value > max ? max : value; }
inline float clamp(float value, float min, float max) { return value < min ? min : value > max ? max : value; }
template <class T> requires std::is_floating_point_v<T> inline bool is_finite(T x) { return std::isfinite(x); }
template <class T> requires std::is_floating_point_v<T> inline bool is_inf(T x) { return std::isinf(x); }
template <class T> requires std::is_floating_point_v<T> inline bool is_nan(T x) { return std::isnan(x); }
template <class T> requires std::is_floating_point_v<T> inline bool is_normal(T x) { return std::isnormal(x); }
template <class T> requires std::is_floating_point_v<T> inline bool is_negative(T x) { return std::signbit(x); }
template <class T> requires std::is_floating_point_v<T> inline bool is_greater(T x, T y) { return std::isgreater(x, y); }
template <class T> requires std::is_floating_point_v<T> inline bool is_greater_equal(T x, T y) {
    return std::isgreaterequal(x, y);
}
template <class T> requires std::is_floating_point_v<T> inline bool is_less(T x, T y) { return std::isless(x, y); }
template <class T> requires std::is_floating_point_v<T> inline bool is_less_equal(T x, T y) {
    return std::islessequal(x, y);
}
template <class T> requires std::is_floating_point_v<T> inline bool is_less_greater(T x, T y) {
    return std::islessgreater(x, y);
}
template <class T> requires std::is_floating_point_v<T> inline bool is_unordered(T x, T y) {
    return std::isunordered(x, y);
}
template <class T> requires std::is_unsigned_v<T> inline int bit_width(const T x) { return std::bit_width(x); }
template <class T> requires std::is_unsigned_v<T> inline int count_leading_zeroes(T x) { return std::countl_zero(x); }
template <class T> requires std::is_unsigned_v<T> inline int count_trailing_zeroes(T x) { return std::countr_zero(x); }
template <class T> requires std::is_unsigned_v<T> inline int count_leading_ones(T x) { return std::countl_one(x); }
template <class T> requires std::is_unsigned_v<T> inline int count_trailing_ones(T x) { return std::countr_one(x); }
template <class T> requires std::is_unsigned_v<T> inline int popcount(T x) { return std::popcount(x); }

// ---------------------------------------------------------------------------------------------
// Evaluation order

template <class... T>
struct zoq_reversed_arguments {
    std::tuple<T&&...> values;
    zoq_reversed_arguments(T&&... v) : values(std::forward<T>(v)...) {}
};
template <class... T>
zoq_reversed_arguments(T&&...) -> zoq_reversed_arguments<T...>;

template <class... T, class F>
auto zoq_call_reversed(zoq_reversed_arguments<T...>&& list, F&& f) -> decltype(auto) {
    return [&]<std::size_t... I>(std::index_sequence<I...>)->decltype(auto) {
        return f(std::forward<std::tuple_element_t<sizeof...(T) - 1 - I, std::tuple<T...>>>(
            std::get<sizeof...(T) - 1 - I>(list.values))...);
    }
    (std::index_sequence_for<T...>{});
}

template <class L, class R>
struct zoq_ordered_operands {
    L&& left;
    R&& right;
};
template <class L, class R>
zoq_ordered_operands(L&&, R&&) -> zoq_ordered_operands<L, R>;

template <class L, class R, class F>
auto zoq_apply_ordered(zoq_ordered_operands<L, R>&& operands, F&& f) -> decltype(auto) {
    return f(std::forward<L>(operands.left), std::forward<R>(operands.right));
}

// ---------------------------------------------------------------------------------------------
// Arrays and list literals

struct zoq_list_items {};
struct zoq_list_default {};

// A run of a long list's items, spliced in where it stands: a long list literal nests its items
// in runs, so that no type grows with the length of the list.
template <class L>
struct zoq_list_run {
    L items;
};
template <class L>
zoq_list_run(L) -> zoq_list_run<L>;
template <class T>
struct zoq_is_list_run : std::false_type {};
template <class L>
struct zoq_is_list_run<zoq_list_run<L>> : std::true_type {};

// The items of a list literal as a chain of members, less to compile than a tuple: visit(f)
// calls f with every item, in order; size is their number.
template <class... E>
struct zoq_var_list {
    static constexpr std::size_t size = 0;
    zoq_var_list() = default;
    explicit zoq_var_list(zoq_list_items) {}
    template <class F>
    void visit(F&&) const {}
};
template <class T, class... E>
struct zoq_var_list<T, E...> {
    T first;
    zoq_var_list<E...> rest;
    static constexpr std::size_t size = [] {
        if constexpr (zoq_is_list_run<T>::value)
            return decltype(T::items)::size + zoq_var_list<E...>::size;
        else
            return 1 + zoq_var_list<E...>::size;
    }();
    // The items are taken by value, in order, so that a later item changes no earlier one; each
    // then moves once, to its member.
    zoq_var_list(zoq_list_items, T head, E... items) : zoq_var_list(std::move(head), std::move(items)...) {}
    zoq_var_list(T&& head, E&&... items) : first(std::move(head)), rest(std::move(items)...) {}
    template <class F>
    void visit(F&& f) {
        if constexpr (zoq_is_list_run<T>::value)
            first.items.visit(f);
        else
            f(first);
        rest.visit(f);
    }
};
template <class... E>
zoq_var_list(zoq_list_items, E...) -> zoq_var_list<E...>;

// An element of a list of handles: a value in owned storage or a script object is shared, not
// copied, by the handle the array keeps.
template <class T>
auto zoq_list_element(T&& x) -> decltype(auto) {
    using D = std::remove_cvref_t<T>;
    if constexpr (zoq_is_owned<D>::value)
        return zoq_handle<typename D::value_type>(x.shared());
    else if constexpr (std::is_base_of_v<zoq_managed_object, D> && std::is_lvalue_reference_v<T>)
        return zoq_handle_of(x);
    else
        return std::forward<T>(x);
}
// An element of a list of class values is a copy, also of an object built behind a handle; a
// script object's copy is made as a copy of the script (its copy constructor, else default
// construction and assignment) and kept behind a handle, which the array takes over.
template <class T>
auto zoq_list_copy(const T& x) {
    using D = std::remove_cvref_t<decltype(zoq_deref(zoq_field_value(x)))>;
    if constexpr (zoq_script_class<D>)
        return zoq_handle<D>(zoq_copy_object<D>(zoq_deref(zoq_field_value(x))));
    else
        return D(zoq_deref(zoq_field_value(x)));
}

// Converts one list element to the element type of the array it fills; one of that type is passed on.
template <class T, class E>
auto zoq_list_convert(E&& element) -> decltype(auto) {
    using D = std::remove_cvref_t<E>;
    if constexpr (std::is_same_v<D, T>)
        return std::forward<E>(element);
    else if constexpr (std::is_same_v<D, zoq_list_default>)
        return T{};
    else if constexpr (std::is_arithmetic_v<T> && std::is_arithmetic_v<D>)
        return static_cast<T>(element);
    else if constexpr (zoq_is_owned<D>::value && !zoq_is_owned<T>::value)
        return T(element.value());
    else if constexpr (zoq_is_handle<T>::value && !std::is_constructible_v<T, E&&>)
        // A handle element from a value that constructs the object: the array keeps the new object.
        return zoq_make_handle<typename T::element_type>(std::forward<E>(element));
    else
        return T(std::forward<E>(element));
}

// A random index in 0..upper from the program's default generator (defined with the engine API).
int zoq_default_random_index(int upper);
template <class Generator>
int zoq_generator_index(const Generator& generator, int upper) {
    if constexpr (zoq_is_handle<Generator>::value)
        return static_cast<int>(generator->range(0, upper));
    else
        return static_cast<int>(generator.range(0, upper));
}

// The storage of an element of an array of handles: the handle's two words (the object and its
// owner count) as bytes, shared and released as the handle does. One type for every handle type,
// so that all arrays of handles use one std::vector; the elements are reached as the handles.
class zoq_handle_slot {
public:
    zoq_handle_slot() = default;
    template <class T>
    explicit zoq_handle_slot(const zoq_handle<T>& handle) {
        static_assert(sizeof handle == sizeof bytes_);
        std::memcpy(bytes_, static_cast<const void*>(&handle), sizeof bytes_);
        share();
    }
    zoq_handle_slot(const zoq_handle_slot& other) {
        std::memcpy(bytes_, other.bytes_, sizeof bytes_);
        share();
    }
    zoq_handle_slot(zoq_handle_slot&& other) noexcept {
        std::memcpy(bytes_, other.bytes_, sizeof bytes_);
        std::memset(other.bytes_, 0, sizeof bytes_);
    }
    zoq_handle_slot& operator=(zoq_handle_slot other) noexcept {
        unsigned char held[sizeof bytes_];
        std::memcpy(held, bytes_, sizeof bytes_);
        std::memcpy(bytes_, other.bytes_, sizeof bytes_);
        std::memcpy(other.bytes_, held, sizeof bytes_);
        return *this;
    }
    ~zoq_handle_slot() {
        if (void* count = owner_count()) ZOQ_GC::collector::release(count);
    }

private:
    alignas(void*) unsigned char bytes_[2 * sizeof(void*)] = {};
    void* owner_count() const {
        void* count;
        std::memcpy(&count, bytes_ + sizeof(void*), sizeof count);
        return count;
    }
    // One more owner of the object held: a copy of its owner that is never destroyed.
    void share() const {
        if (owner_count() == nullptr) return;
        alignas(std::shared_ptr<void>) unsigned char owner[sizeof(std::shared_ptr<void>)];
        std::memcpy(owner, bytes_, sizeof owner);
        const auto& held = *std::launder(reinterpret_cast<const std::shared_ptr<void>*>(owner));
        alignas(std::shared_ptr<void>) unsigned char copy[sizeof owner];
        ::new (static_cast<void*>(copy)) std::shared_ptr<void>(held);
    }
};

// The storage of an element of an array of script-class values: the object under its own owner,
// so that a growing array moves no object. An element made from a value is a default object
// assigned from it; a list item built for the array is taken as it is.
template <class T>
class zoq_object_slot {
public:
    zoq_object_slot() : object_(zoq_new_object<T>()) {}
    explicit zoq_object_slot(zoq_handle<T>&& built) : object_(built.shared()) {}
    explicit zoq_object_slot(const T& source) : object_(copy_of(source)) {}
    zoq_object_slot(const zoq_object_slot& other) : zoq_object_slot(other.value()) {}
    zoq_object_slot(zoq_object_slot&&) noexcept = default;
    zoq_object_slot& operator=(const zoq_object_slot& other) {
        value() = other.value();
        return *this;
    }
    zoq_object_slot& operator=(zoq_object_slot&&) noexcept = default;
    ~zoq_object_slot() { ZOQ_GC::collector::release(object_); }
    T& value() const { return *object_; }

private:
    zoq_owner<T> object_;
    static zoq_owner<T> copy_of(const T& source) {
        if constexpr (requires(T& target) { target.__zoq_construct(); }) {
            zoq_owner<T> copy = zoq_new_object<T>();
            *copy = source;
            return copy;
        } else {
            return zoq_copy_object<T>(source);
        }
    }
};

// The storage of an element of an array of arrays or grids: the element held as a variable holds
// one, under its own owner, so that a handle taken of the element shares it. A copy or an
// assignment copies the element's value; a move (a growing or reordered array) passes the owner on.
template <class T>
struct zoq_owned_slot {
    zoq_owned_value<T> value;
    zoq_owned_slot() = default;
    explicit zoq_owned_slot(const T& source) : value(source) {}
    explicit zoq_owned_slot(T&& source) : value(std::in_place, std::move(source)) {}
    zoq_owned_slot(const zoq_owned_slot&) = default;
    zoq_owned_slot(zoq_owned_slot&&) noexcept = default;
    zoq_owned_slot& operator=(const zoq_owned_slot&) = default;
    zoq_owned_slot& operator=(zoq_owned_slot&& other) noexcept {
        if (this != &other) {
            value.reset();
            value.zoq_initialize(std::move(other.value));
        }
        return *this;
    }
};

template <class T>
class zoq_array {
    // Asked only of containers, so that an array of a class declared further on needs no complete element.
    static constexpr bool owned_slots =
        std::conjunction_v<zoq_is_container<T>, std::negation<std::is_base_of<zoq_managed_object, T>>>;
    using slot = std::conditional_t<
        std::is_same_v<T, bool>, struct zoq_bool_slot,
        std::conditional_t<zoq_is_handle<T>::value, zoq_handle_slot,
                           std::conditional_t<zoq_script_class<T>, zoq_object_slot<T>,
                                              std::conditional_t<owned_slots, zoq_owned_slot<T>, T>>>>;
    static constexpr bool object_slots = std::is_same_v<slot, zoq_object_slot<T>>;
    // An element of an array of arrays or grids is reached as the variable that holds it.
    using element_ref = std::conditional_t<owned_slots, zoq_owned_value<T>&, T&>;
    using const_element_ref = std::conditional_t<owned_slots, const zoq_owned_value<T>&, const T&>;

public:
    using value_type = T;
    zoq_array() = default;
    zoq_array(const zoq_array&) requires(!object_slots) = default;
    // A copy of an array of objects: first all default objects, then each assigned its source.
    zoq_array(const zoq_array& other) requires object_slots : items_(other.items_.size()) {
        for (std::size_t i = 0; i < items_.size(); i++) items_[i] = other.items_[i];
    }
    zoq_array(zoq_array&&) noexcept = default;
    zoq_array& operator=(const zoq_array&) = default;
    zoq_array& operator=(zoq_array&&) noexcept = default;
    explicit zoq_array(uint count) : items_(allowed(count)) {}
    zoq_array(uint count, const T& fill) : items_(allowed(count), make_slot(fill)) {}
    zoq_array(std::initializer_list<T> values) {
        for (const T& v : values) items_.push_back(make_slot(v));
    }
    // A list literal initialises the parameter itself and its items move in; a list that an
    // assignment passes on by name is copied first.
    template <class... E>
    zoq_array(zoq_var_list<E...> list) {
        items_.reserve(zoq_var_list<E...>::size);
        list.visit([&](auto&... e) { (add_list_item(std::move(e)), ...); });
    }

    template <class I>
    element_ref operator[](I index) {
        return element(checked(index));
    }
    template <class I>
    const_element_ref operator[](I index) const {
        return const_cast<zoq_array*>(this)->element(checked(index));
    }
    template <class I>
    element_ref opIndex(I index) {
        return (*this)[index];
    }

    uint length() const { return static_cast<uint>(items_.size()); }
    uint size() const { return length(); }
    bool empty() const { return items_.empty(); }
    bool is_empty() const { return items_.empty(); }
    void resize(uint count) {
        make_room(count);
        items_.resize(count);
    }
    void clear() { items_.clear(); }
    void reserve(uint count) { items_.reserve(allowed(count)); }
    void insert_last(const T& value) {
        slot item = make_slot(value); // before growing: value may be one of the elements
        if (items_.size() == items_.capacity()) grow(items_.size() + 1);
        items_.push_back(std::move(item));
    }
    void push_back(const T& value) { insert_last(value); }
    void remove_last() {
        if (items_.empty()) zoq_raise("Index out of bounds");
        items_.pop_back();
    }
    void pop_back() { remove_last(); }
    void insert_at(uint index, const T& value) {
        if (index > items_.size()) zoq_raise("Index out of bounds");
        slot item = make_slot(value);
        make_room(items_.size() + 1);
        items_.insert(items_.begin() + index, std::move(item));
    }
    void insert_at(uint index, const zoq_array& values) {
        if (index > items_.size()) zoq_raise("Index out of bounds");
        make_room(items_.size() + values.items_.size());
        const std::vector<slot> copy = values.items_;
        items_.insert(items_.begin() + index, copy.begin(), copy.end());
    }
    void insert(uint index, const T& value) { insert_at(index, value); }
    void remove_at(uint index) { items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(checked(index))); }
    void erase(uint index) { remove_at(index); }
    void remove_range(uint start, uint count) {
        if (start >= items_.size()) return;
        const std::size_t end = std::min<std::size_t>(items_.size(), std::size_t(start) + count);
        items_.erase(items_.begin() + start, items_.begin() + end);
    }
    int find(const T& value) const { return find(0, value); }
    int find(uint start, const T& value) const {
        for (std::size_t i = start; i < items_.size(); i++)
            if (equal(items_[i], value)) return static_cast<int>(i);
        return -1;
    }
    int find_by_ref(const T& value) const {
        for (std::size_t i = 0; i < items_.size(); i++)
            if (zoq_identity_equal(get(i), value)) return static_cast<int>(i);
        return -1;
    }
    void extend(const zoq_array& other) {
        make_room(items_.size() + other.items_.size());
        const std::vector<slot> copy = other.items_;
        items_.insert(items_.end(), copy.begin(), copy.end());
    }
    void append(const zoq_array& other) { extend(other); }
    void sort_ascending() { sort_range(0, items_.size(), true); }
    void sort_ascending(uint start, uint count = 0xFFFFFFFFu) { sort_range(start, count, true); }
    void sort_descending() { sort_range(0, items_.size(), false); }
    void sort_descending(uint start, uint count = 0xFFFFFFFFu) { sort_range(start, count, false); }
    // A selection sort of the range: each pass moves the first element that no later one precedes to the front.
    template <class Less>
    requires std::is_invocable_v<Less&, const T&, const T&>
    void sort(Less&& less, uint start = 0, uint count = 0xFFFFFFFFu) {
        if (count < 2) return;
        if (start >= items_.size()) zoq_raise("Index out of bounds");
        const std::size_t end = std::min<std::size_t>(items_.size(), std::size_t(start) + count);
        for (std::size_t i = start; i + 1 < end; i++) {
            std::size_t best = i;
            for (std::size_t j = i + 1; j < end; j++)
                if (std::invoke(zoq_deref(less), value_of(items_[j]), value_of(items_[best]))) best = j;
            if (best != i) std::swap(items_[i], items_[best]);
        }
    }
    void sort() { sort_ascending(); }
    void reverse() { std::reverse(items_.begin(), items_.end()); }
    // Random element and shuffle, with the default generator or an object with range(int, int).
    const T& random() const { return random_with(&zoq_default_random_index); }
    template <class Generator>
    const T& random(const Generator& generator) const {
        return random_with([&](int upper) { return zoq_generator_index(generator, upper); });
    }
    void shuffle() { shuffle_with(&zoq_default_random_index); }
    template <class Generator>
    void shuffle(const Generator& generator) {
        shuffle_with([&](int upper) { return zoq_generator_index(generator, upper); });
    }
    element_ref front() { return (*this)[0]; }
    element_ref back() {
        if (items_.empty()) zoq_raise("Index out of bounds");
        return element(items_.size() - 1);
    }
    // A friend, so that an element of an array of arrays compares as its array.
    friend bool operator==(const zoq_array& left, const zoq_array& right) {
        if (left.items_.size() != right.items_.size()) return false;
        for (std::size_t i = 0; i < left.items_.size(); i++)
            if (!equal(left.items_[i], value_of(right.items_[i]))) return false;
        return true;
    }

    element_ref element(std::size_t index) {
        // The elements never hold the array: a store to one leaves its length and storage as
        // they were, so loops keep them in registers.
        slot* data = items_.data();
#if defined(__has_builtin) && __has_builtin(__builtin_assume_separate_storage)
        __builtin_assume_separate_storage(data, this);
#endif
        if constexpr (std::is_same_v<T, bool>)
            return data[index].value;
        else if constexpr (zoq_is_handle<T>::value)
            return reinterpret_cast<T*>(data)[index];
        else if constexpr (object_slots)
            return data[index].value();
        else if constexpr (owned_slots)
            return data[index].value;
        else
            return data[index];
    }
    const T& get(std::size_t index) const { return value_of(items_[index]); }

private:
    std::vector<slot> items_;

    // A count above 2147483647, or above 4294967284 bytes with 8 for an object or handle, is too large.
    static constexpr std::size_t most = std::min<std::size_t>(
        4294967284u / (std::is_arithmetic_v<T> || std::is_enum_v<T> ? sizeof(T) : 8), 2147483647u);
    static std::size_t allowed(std::size_t count) {
        if (count > most) zoq_raise("Too large array size");
        return count;
    }
    // When growing, take twice the capacity but never past the limit: a count within the capacity is allowed.
    void make_room(std::size_t count) {
        if (count > items_.capacity()) grow(count);
    }
    void grow(std::size_t count) {
        items_.reserve(std::max(allowed(count), std::min(2 * items_.capacity(), most)));
    }

    template <class Pick>
    const T& random_with(Pick pick) const {
        if (items_.empty()) zoq_raise("Cannot get random element from empty array");
        return value_of(items_[checked(pick(static_cast<int>(items_.size() - 1)))]);
    }
    // Fisher-Yates from the end; an index outside 0..i stops it with the swaps made so far.
    template <class Pick>
    void shuffle_with(Pick pick) {
        for (std::size_t i = items_.size(); i-- > 1;) {
            const int j = pick(static_cast<int>(i));
            if (j < 0 || static_cast<std::size_t>(j) > i) zoq_raise("random generator returned an index out of range");
            std::swap(items_[i], items_[static_cast<std::size_t>(j)]);
        }
    }

    static slot make_slot(const T& value) {
        if constexpr (std::is_same_v<T, bool> || zoq_is_handle<T>::value || object_slots || owned_slots)
            return slot{value};
        else
            return value;
    }
    template <class E>
    void add_list_item(E&& element) {
        if constexpr (object_slots && std::is_same_v<std::remove_cvref_t<E>, zoq_handle<T>>)
            items_.emplace_back(std::move(element));
        else if constexpr (object_slots && std::is_convertible_v<decltype(zoq_deref(element)), const T&>)
            items_.emplace_back(static_cast<const T&>(zoq_deref(element)));
        else if constexpr (object_slots)
            items_.emplace_back(zoq_deref(zoq_list_convert<T>(std::forward<E>(element))));
        else if constexpr (zoq_is_handle<std::remove_cvref_t<E>>::value && !zoq_is_handle<T>::value)
            items_.emplace_back(zoq_list_convert<T>(*element));
        else
            items_.emplace_back(zoq_list_convert<T>(std::forward<E>(element)));
    }
    static const T& value_of(const slot& s) {
        if constexpr (std::is_same_v<T, bool>)
            return s.value;
        else if constexpr (zoq_is_handle<T>::value)
            return *reinterpret_cast<const T*>(&s);
        else if constexpr (object_slots)
            return s.value();
        else if constexpr (owned_slots)
            return s.value.value();
        else
            return s;
    }
    // Identical handles (two nulls too) are equal; a null handle equals no object.
    static bool equal(const slot& a, const T& b) {
        const T& x = value_of(a);
        if constexpr (zoq_is_handle<T>::value) {
            if (zoq_identity_equal(x, b)) return true;
            if (!x || !b) return false;
        }
        if constexpr (requires { zoq_deref(x).opEquals(zoq_deref(b)); })
            return zoq_deref(x).opEquals(zoq_deref(b));
        else if constexpr (requires { x == b; })
            return x == b;
        else
            return false;
    }
    template <class I>
    std::size_t checked(I index) const {
        if constexpr (std::is_signed_v<I>) {
            if (index < 0) zoq_raise("Index out of bounds");
        }
        if (static_cast<uint64>(index) >= items_.size()) zoq_raise("Index out of bounds");
        return static_cast<std::size_t>(index);
    }
    void sort_range(std::size_t start, std::size_t count, bool ascending) {
        if (count < 2) return;
        if (start >= items_.size() || count > items_.size() - start) zoq_raise("Index out of bounds");
        zoq_sort::stable_sort(items_.begin() + start, items_.begin() + start + count,
                              [ascending](const slot& a, const slot& b) {
                                  return ascending ? less(value_of(a), value_of(b)) : less(value_of(b), value_of(a));
                              });
    }
    // A null handle precedes every object.
    static bool less(const T& a, const T& b) {
        if constexpr (zoq_is_handle<T>::value) {
            if (!a || !b) return !a && b;
        }
        if constexpr (requires { zoq_deref(a).opCmp(zoq_deref(b)); })
            return zoq_deref(a).opCmp(zoq_deref(b)) < 0;
        else if constexpr (requires { a < b; })
            return a < b;
        else
            return false;
    }
};

struct zoq_bool_slot {
    bool value = false;
};

template <class V, bool Handle = false>
auto zoq_native_template_factory(const char* declaration) {
    return [declaration](auto&&... arguments) {
        zoq_function_scope scope(declaration, declaration, "", false);
        if constexpr (zoq_is_owned<V>::value) {
            using T = typename V::value_type;
            if constexpr (Handle)
                return zoq_make_handle<T>(std::forward<decltype(arguments)>(arguments)...);
            else
                return V(std::in_place, std::forward<decltype(arguments)>(arguments)...);
        } else if constexpr (Handle) {
            return zoq_make_handle<V>(std::forward<decltype(arguments)>(arguments)...);
        } else {
            return V(std::forward<decltype(arguments)>(arguments)...);
        }
    };
}

template <class Flag>
requires std::is_same_v<Flag, bool> zoq_handle<zoq_array<uint64>> string::find(const string& text,
                                                                                Flag overlapping) const {
    auto positions = zoq_make_handle<zoq_array<uint64>>();
    if (text.value_.empty()) return positions;
    const size_type step = overlapping ? 1 : text.value_.size();
    for (size_type at = value_.find(text.value_); at != npos; at = value_.find(text.value_, at + step))
        positions->insert_last(at);
    return positions;
}

// Pieces between occurrences of the delimiter (full) or between bytes of it (not full, where a run
// of delimiter bytes within one delimiter's length is one separator); blank pieces only when allowed.
inline zoq_handle<zoq_array<string>> string::split(const string& delimiter, bool full, bool allow_blanks) const {
    auto parts = zoq_make_handle<zoq_array<string>>();
    const std::string& text = delimiter.value_;
    if (!allow_blanks && value_.empty()) return parts;
    if (text.empty()) {
        parts->insert_last(*this);
        return parts;
    }
    size_type previous = 0;
    for (;;) {
        const size_type at = full ? value_.find(text, previous) : value_.find_first_of(text, previous);
        if (at == npos) break;
        if (allow_blanks || at != previous) parts->insert_last(value_.substr(previous, at - previous));
        if (full) {
            previous = at + text.size();
        } else {
            const size_type window = std::min(value_.size(), at + text.size());
            previous = value_.find_last_of(text, window - 1) + 1;
        }
    }
    if (parts->empty() || previous != value_.size()) parts->insert_last(value_.substr(previous));
    return parts;
}

// The elements from start, count of them (-1: all the rest), between delimiters.
inline string join(const zoq_array<string>& parts, const string& delimiter, int start = 0, int count = -1) {
    const int64_t size = parts.length();
    if (start < 0 || start >= size || count == 0 || count < -1) return string();
    const int64_t end = count == -1 ? size : std::min<int64_t>(int64_t(start) + count, size);
    std::string result;
    for (int64_t i = start; i < end; i++) {
        if (i > start) result += delimiter.str();
        result += parts[uint(i)].str();
    }
    return result;
}
inline string join(const zoq_handle<zoq_array<string>>& parts, const string& delimiter, int start = 0, int count = -1) {
    return join(zoq_deref(parts), delimiter, start, count);
}
// A list literal converts to both forms above: it makes the array itself.
template <class... E>
string join(zoq_var_list<E...>&& parts, const string& delimiter, int start = 0, int count = -1) {
    return join(zoq_array<string>(std::move(parts)), delimiter, start, count);
}
// A local array is an owned value, which converts to both forms above.
template <bool W>
string join(const zoq_owned_value<zoq_array<string>, W>& parts, const string& delimiter, int start = 0, int count = -1) {
    return join(zoq_deref(parts), delimiter, start, count);
}

template <class T>
void zoq_write_value(std::ostream& output, const T& value, int depth);

template <class T>
concept zoq_managed_handle = zoq_is_handle<T>::value && std::is_base_of_v<zoq_managed_object, typename T::element_type>;

// ---------------------------------------------------------------------------------------------
// Dynamic values: var, any, ref, weakref, grid and dictionary

// A value of any type; numbers convert to every number type, as dictionary values do.
class var {
public:
    var() = default;
    template <class T>
    requires(!std::is_same_v<std::remove_cvref_t<T>, var>) var(T&& value) { *this = std::forward<T>(value); }
    template <class T>
    requires(!std::is_same_v<std::remove_cvref_t<T>, var>) var& operator=(T&& value) {
        using D = std::remove_cvref_t<T>;
        write_ = nullptr;
        handle_type_ = nullptr;
        if constexpr (std::is_same_v<D, bool>)
            value_ = value;
        else if constexpr (std::is_floating_point_v<D>)
            value_ = static_cast<double>(value);
        else if constexpr (std::is_integral_v<D> && std::is_signed_v<D>)
            value_ = static_cast<int64>(value);
        else if constexpr (std::is_integral_v<D>)
            value_ = static_cast<uint64>(value);
        else if constexpr (std::is_enum_v<D>)
            value_ = static_cast<int64>(value);
        else if constexpr (std::is_convertible_v<D, const char*>)
            value_ = string(value);
        else if constexpr (zoq_is_owned<D>::value) // an element of an array of arrays: its value
            return *this = value.value();
        else if constexpr (zoq_managed_handle<D>)
            value_ = zoq_handle<zoq_managed_object>(value.shared()), write_ = &write_held<D>,
            handle_type_ = &typeid(typename D::element_type);
        else
            value_ = D(std::forward<T>(value)), write_ = &write_held<D>;
        return *this;
    }
    // Stores the value in target when the types agree (numbers convert); false otherwise.
    template <class T>
    bool retrieve(T& target) const {
        if (const T* exact = std::any_cast<T>(&value_)) {
            target = *exact;
            return true;
        }
        if constexpr (std::is_arithmetic_v<T>) {
            if (const double* d = std::any_cast<double>(&value_)) return target = zoq_real_to_number<T>(*d), true;
            if (const int64* i = std::any_cast<int64>(&value_)) return target = static_cast<T>(*i), true;
            if (const uint64* u = std::any_cast<uint64>(&value_)) return target = static_cast<T>(*u), true;
            if (const bool* b = std::any_cast<bool>(&value_)) return target = static_cast<T>(*b), true;
        } else if constexpr (zoq_is_handle<T>::value) {
            using E = typename T::element_type;
            if constexpr (std::is_base_of_v<zoq_managed_object, E>) {
                if (const auto* h = std::any_cast<zoq_handle<zoq_managed_object>>(&value_))
                    return target = T(zoq_owner_cast<E>(h->shared())), true;
            }
        }
        return false;
    }
    // A number initialises or is assigned to a number variable as it stands.
    template <class T>
    requires(std::is_arithmetic_v<T>) operator T() const {
        T result{};
        retrieve(result);
        return result;
    }
    explicit operator string() const {
        string result;
        retrieve(result);
        return result;
    }
    bool empty() const { return !value_.has_value(); }
    bool is_empty() const { return empty(); }
    void clear() { value_.reset(), write_ = nullptr, handle_type_ = nullptr; }
    bool get_empty() const { return empty(); }
    bool get_is_integer() const { return holds<int64>() || holds<uint64>(); }
    bool get_is_signed() const { return holds<int64>() || holds<double>(); }
    bool get_is_numeric() const { return get_is_integer() || holds<double>(); }
    bool get_is_boolean() const { return holds<bool>(); }
    bool get_is_string() const { return holds<string>(); }
    // Numbers compare by value, strings by their bytes; other values are equal only when both are empty.
    int opCmp(const var& other) const {
        if (get_is_string() && other.get_is_string()) {
            const int order = std::any_cast<const string&>(value_).str().compare(std::any_cast<const string&>(other.value_).str());
            return (order > 0) - (order < 0);
        }
        if ((get_is_numeric() || get_is_boolean()) && (other.get_is_numeric() || other.get_is_boolean())) {
            const double a = static_cast<double>(*this), b = static_cast<double>(other);
            return (a > b) - (a < b);
        }
        return empty() && other.empty() ? 0 : empty() ? -1 : 1;
    }
    // "/", "%" and "**" reach these through zoq_divide, zoq_modulo and zoq_power.
    template <class R>
    var opDiv(const R& other) const;
    template <class R>
    var opDiv_r(const R& other) const;
    template <class R>
    var opMod(const R& other) const;
    template <class R>
    var opMod_r(const R& other) const;
    template <class R>
    var opPow(const R& other) const;
    template <class R>
    var opPow_r(const R& other) const;
    template <class R>
    var& operator+=(const R& other);
    template <class R>
    var& operator-=(const R& other);
    template <class R>
    var& operator*=(const R& other);
    var& operator++();
    var operator++(int);
    var& operator--();
    var operator--(int);
    var operator-() const;
    const std::any& native() const { return value_; }
    // The class a held object handle was declared with (a null handle keeps it), else null.
    const std::type_info* handle_type() const { return handle_type_; }
    void zoq_write_text(std::ostream& output, int depth) const {
        if (const double* d = std::any_cast<double>(&value_))
            zoq_write_value(output, *d, depth);
        else if (const int64* i = std::any_cast<int64>(&value_))
            output << *i;
        else if (const uint64* u = std::any_cast<uint64>(&value_))
            output << *u;
        else if (const bool* b = std::any_cast<bool>(&value_))
            output << (*b ? "true" : "false");
        else if (const string* t = std::any_cast<string>(&value_))
            output << t->str();
        else if (write_)
            write_(output, value_, depth);
    }

private:
    std::any value_;
    void (*write_)(std::ostream&, const std::any&, int) = nullptr; // the text of a held object
    const std::type_info* handle_type_ = nullptr;
    template <class D>
    static void write_held(std::ostream& output, const std::any& value, int depth) {
        if constexpr (zoq_managed_handle<D>) {
            const auto& held = std::any_cast<const zoq_handle<zoq_managed_object>&>(value);
            zoq_write_value(output, D(zoq_owner_cast<typename D::element_type>(held.shared())), depth);
        } else {
            zoq_write_value(output, std::any_cast<const D&>(value), depth);
        }
    }
    template <class T>
    bool holds() const {
        return std::any_cast<T>(&value_) != nullptr;
    }
    template <class T>
    static T zoq_real_to_number(double value) {
        if constexpr (std::is_integral_v<T>)
            return zoq_real_to_integer<T>(value);
        else
            return static_cast<T>(value);
    }
};

// Arithmetic and comparisons with a var (or a var handle) on either side. A number keeps its kind, so
// an integer with an integer stays an integer; a bool counts as an integer, any other value as 0.
// "+" joins the texts when either side is a string; comparisons follow opCmp.
template <class T>
struct zoq_var_view : std::false_type {}; // specialised by the types that read as a var
template <>
struct zoq_var_view<var> : std::true_type {
    static const var& get(const var& value) { return value; }
};
template <>
struct zoq_var_view<zoq_handle<var>> : std::true_type {
    static const var& get(const zoq_handle<var>& value) { return zoq_deref(value); }
};
template <class T>
concept zoq_var_operand = zoq_var_view<std::remove_cvref_t<T>>::value;
template <class T>
concept zoq_var_peer = zoq_var_operand<T> || std::is_arithmetic_v<std::remove_cvref_t<T>> ||
                       std::is_enum_v<std::remove_cvref_t<T>> || std::is_same_v<std::remove_cvref_t<T>, string>;

namespace zoq_var_detail {
template <class T>
decltype(auto) value(const T& x) {
    if constexpr (zoq_var_operand<T>)
        return zoq_var_view<T>::get(x);
    else if constexpr (std::is_enum_v<T>)
        return static_cast<int64>(x);
    else
        return (x);
}
template <class F>
var with_number(const var& v, F&& f) {
    const std::any& held = v.native();
    if (const int64* i = std::any_cast<int64>(&held)) return var(f(*i));
    if (const uint64* u = std::any_cast<uint64>(&held)) return var(f(*u));
    if (const double* d = std::any_cast<double>(&held)) return var(f(*d));
    if (const bool* b = std::any_cast<bool>(&held)) return var(f(static_cast<int64>(*b)));
    return var(f(int64(0)));
}
template <class T>
var with_number(const T& x, auto&& f) {
    return var(f(x));
}
template <class L, class R, class F>
var apply(const L& left, const R& right, F f) {
    return with_number(value(left), [&](auto a) { return with_number(value(right), [&](auto b) { return f(a, b); }); });
}
inline string text(const var& v) {
    std::ostringstream output;
    v.zoq_write_text(output, 0);
    return string(output.str());
}
template <class T>
string text(const T& x) {
    if constexpr (std::is_same_v<T, string>)
        return x;
    else
        return string() + x;
}
template <class T>
bool holds_string(const T& x) {
    if constexpr (zoq_var_operand<T>)
        return value(x).get_is_string();
    else
        return std::is_same_v<T, string>;
}
template <class L, class R>
int compare(const L& left, const R& right) {
    const auto& a = value(left);
    const auto& b = value(right);
    if constexpr (std::is_same_v<std::remove_cvref_t<decltype(b)>, var>)
        return var(a).opCmp(b);
    else
        return a.opCmp(var(b));
}
} // namespace zoq_var_detail

template <class L, class R>
    requires(zoq_var_operand<L> || zoq_var_operand<R>) && zoq_var_peer<L> && zoq_var_peer<R>
auto operator+(const L& left, const R& right) {
    if constexpr (std::is_same_v<L, string> || std::is_same_v<R, string>) {
        return zoq_var_detail::text(zoq_var_detail::value(left)) + zoq_var_detail::text(zoq_var_detail::value(right));
    } else {
        if (zoq_var_detail::holds_string(left) || zoq_var_detail::holds_string(right))
            return var(zoq_var_detail::text(zoq_var_detail::value(left)) +
                       zoq_var_detail::text(zoq_var_detail::value(right)));
        return zoq_var_detail::apply(left, right, [](auto a, auto b) { return a + b; });
    }
}
#define ZOQ_VAR_OPERATOR(symbol)                                                                                   \
    template <class L, class R>                                                                                    \
        requires(zoq_var_operand<L> || zoq_var_operand<R>) && zoq_var_peer<L> && zoq_var_peer<R>                   \
    var operator symbol(const L& left, const R& right) {                                                           \
        return zoq_var_detail::apply(left, right, [](auto a, auto b) { return a symbol b; });                     \
    }
ZOQ_VAR_OPERATOR(-)
ZOQ_VAR_OPERATOR(*)
#undef ZOQ_VAR_OPERATOR
#define ZOQ_VAR_COMPARISON(symbol)                                                                                 \
    template <class L, class R>                                                                                    \
        requires(zoq_var_operand<L> || zoq_var_operand<R>) && zoq_var_peer<L> && zoq_var_peer<R>                   \
    bool operator symbol(const L& left, const R& right) {                                                          \
        return zoq_var_detail::compare(left, right) symbol 0;                                                      \
    }
ZOQ_VAR_COMPARISON(==)
ZOQ_VAR_COMPARISON(!=)
ZOQ_VAR_COMPARISON(<)
ZOQ_VAR_COMPARISON(<=)
ZOQ_VAR_COMPARISON(>)
ZOQ_VAR_COMPARISON(>=)
#undef ZOQ_VAR_COMPARISON

#define ZOQ_VAR_METHOD(method, helper)                                                                             \
    template <class R>                                                                                             \
    var var::method(const R& other) const {                                                                        \
        return zoq_var_detail::apply(*this, other, [](auto a, auto b) { return helper(a, b); });                  \
    }                                                                                                              \
    template <class R>                                                                                             \
    var var::method##_r(const R& other) const {                                                                    \
        return zoq_var_detail::apply(other, *this, [](auto a, auto b) { return helper(a, b); });                  \
    }
ZOQ_VAR_METHOD(opDiv, zoq_divide)
ZOQ_VAR_METHOD(opMod, zoq_modulo)
ZOQ_VAR_METHOD(opPow, zoq_power)
#undef ZOQ_VAR_METHOD
template <class R>
var& var::operator+=(const R& other) {
    return *this = *this + other;
}
template <class R>
var& var::operator-=(const R& other) {
    return *this = *this - other;
}
template <class R>
var& var::operator*=(const R& other) {
    return *this = *this * other;
}
inline var& var::operator++() { return *this += int64(1); }
inline var var::operator++(int) {
    var old = *this;
    ++*this;
    return old;
}
inline var& var::operator--() { return *this -= int64(1); }
inline var var::operator--(int) {
    var old = *this;
    --*this;
    return old;
}
template <class V>
    requires std::is_same_v<V, var>
string::string(const V& value) : string(zoq_var_detail::text(value)) {}
inline var var::operator-() const {
    return zoq_var_detail::with_number(*this, [](auto a) { return -a; });
}

// "@v = h" of a var (a dictionary value) stores the handle that h denotes.
class zoq_var_handle_slot {
public:
    explicit zoq_var_handle_slot(var& target) : target_(target) {}
    template <class V>
    zoq_var_handle_slot& operator=(V&& value) {
        if constexpr (std::is_same_v<std::remove_cvref_t<V>, std::nullptr_t>)
            target_ = zoq_handle<zoq_managed_object>();
        else
            target_ = zoq_handle_of(std::forward<V>(value));
        return *this;
    }

private:
    var& target_;
};
inline zoq_var_handle_slot zoq_handle_of(var& value) { return zoq_var_handle_slot(value); }

// An out argument that a failed retrieval did not set takes its type's default value, but for
// the int64 and double forms, which write to the argument itself: they leave it as it was.
template <class T>
constexpr bool zoq_direct_out = std::is_same_v<T, int64> || std::is_same_v<T, double>;
template <class T>
bool zoq_out_retrieved(bool retrieved, T& target) {
    if constexpr (std::is_default_constructible_v<T> && std::is_move_assignable_v<T> && !zoq_direct_out<T>)
        if (!retrieved) target = T{};
    return retrieved;
}

// "any": a managed box for one value of any type.
class any : public zoq_managed_object {
public:
    any() = default;
    template <class T>
    requires(!std::is_same_v<std::remove_cvref_t<T>, any>) explicit any(T&& value) : value_(std::forward<T>(value)) {}
    template <class T>
    void store(T&& value) {
        value_ = std::forward<T>(value);
    }
    // A handle is retrieved only when the held object is of its class (null otherwise).
    template <class T>
    bool retrieve(T& target) const {
        bool retrieved = value_.retrieve(target);
        if constexpr (zoq_is_handle<T>::value) retrieved = retrieved && target.get() != nullptr;
        return zoq_out_retrieved(retrieved, target);
    }
    template <class T>
    bool zoq_retrieve(T& target) const {
        return value_.retrieve(target);
    }
    bool empty() const { return value_.empty(); }
    bool is_empty() const { return empty(); }
    bool get_empty() const { return empty(); }
    bool get_is_integer() const { return value_.get_is_integer(); }
    bool is_integer() const { return get_is_integer(); }
    bool get_is_signed() const { return value_.get_is_signed(); }
    bool is_signed() const { return get_is_signed(); }
    bool get_is_numeric() const { return value_.get_is_numeric(); }
    bool is_numeric() const { return get_is_numeric(); }
    bool get_is_boolean() const { return value_.get_is_boolean(); }
    bool is_boolean() const { return get_is_boolean(); }
    bool get_is_string() const { return value_.get_is_string(); }
    bool is_string() const { return get_is_string(); }
    void clear() { value_.clear(); }
    // A number held converts as a cast asks ("int(a.value)"); anything else gives 0.
    template <class T>
    requires(std::is_arithmetic_v<T>) explicit operator T() const { return static_cast<T>(value_); }
    const std::any& native() const { return value_.native(); }

private:
    var value_;
};

// "ref": a handle to an object of any class.
using ref = zoq_managed_object;

template <class T>
class weakref {
public:
    weakref() = default;
    weakref(const zoq_handle<T>& target) : target_(target.shared()) {}
    zoq_handle<T> get() const { return zoq_handle<T>(target_.lock()); }
    operator zoq_handle<T>() const { return get(); } // the implicit cast to a handle
    // Two weak references are equal when they lead to the same object (or both to none).
    bool opEquals(const weakref& other) const { return target_.lock().get() == other.target_.lock().get(); }
    bool operator==(const weakref& other) const { return opEquals(other); }

private:
    zoq_weak_owner<T> target_;
};

template <class T>
using const_weakref = weakref<const T>;

template <class T>
class grid {
    // A bool slot is a whole byte, so that it can be reached as a bool&.
    using slot = std::conditional_t<std::is_same_v<T, bool>, zoq_bool_slot, T>;

public:
    grid() = default;
    grid(uint width, uint height) { resize(width, height); }
    grid(uint width, uint height, const T& fill)
        : width_(width), height_(height), cells_(std::size_t(width) * height, slot(fill)) {}
    // {{row 0}, {row 1}, ...}: one row for each inner list, as wide as the first.
    template <class... E>
    grid(zoq_var_list<E...> rows) {
        rows.visit([&](auto&... row) { (append_row(row), ...); });
    }
    uint width() const { return width_; }
    uint height() const { return height_; }
    void resize(uint width, uint height) {
        std::vector<slot> cells(std::size_t(width) * height);
        for (uint y = 0; y < std::min(height, height_); y++)
            for (uint x = 0; x < std::min(width, width_); x++)
                cells[std::size_t(y) * width + x] = cells_[std::size_t(y) * width_ + x];
        cells_ = std::move(cells);
        width_ = width;
        height_ = height;
    }
    T& opIndex(uint x, uint y) {
        if (x >= width_ || y >= height_) zoq_raise("Index out of bounds");
        slot& found = cells_[std::size_t(y) * width_ + x];
        if constexpr (std::is_same_v<T, bool>)
            return found.value;
        else
            return found;
    }
    const T& opIndex(uint x, uint y) const { return const_cast<grid*>(this)->opIndex(x, y); }

private:
    uint width_ = 0, height_ = 0;
    std::vector<slot> cells_;

    template <class... E>
    void append_row(zoq_var_list<E...>& row) {
        if (height_++ == 0) width_ = zoq_var_list<E...>::size;
        row.visit([&](auto&... e) { (cells_.push_back(slot(zoq_list_convert<T>(std::move(e)))), ...); });
        cells_.resize(std::size_t(height_) * width_);
    }
};
template <class T>
struct zoq_is_container<grid<T>> : std::true_type {};

class dictionary : public zoq_managed_object {
public:
    dictionary() = default;
    // {{key, value}, ...}
    template <class... E>
    dictionary(zoq_var_list<E...> list) {
        list.visit([&](auto&... pair) { (set(pair.first, std::move(pair.rest.first)), ...); });
    }
    template <class T>
    void set(const string& key, T&& value) {
        (*this)[key] = var(std::forward<T>(value));
    }
    template <class T>
    bool get(const string& key, T& value) const {
        const var* found = find(key);
        if constexpr (zoq_direct_out<T>) // a missing key leaves `value` as it was, another value type gives 0
            return found && (found->retrieve(value) || (value = 0, false));
        else
            return zoq_out_retrieved(found && found->retrieve(value), value);
    }
    var& opIndex(const string& key) { return (*this)[key]; }
    bool erase(const string& key) { return delete_key(key); }
    void delete_all() { clear(); }
    // The map's own code is compiled once, in the SDK object where there is one.
#if !defined(ZOQ_STATIC_RUNTIME) || ZOQ_STATIC_RUNTIME != 2
    [[gnu::used]] any get(const string& key) const {
        any result;
        if (const var* found = find(key)) result.store(*found);
        return result;
    }
    [[gnu::used]] var& operator[](const string& key) { return values_[key]; }
    [[gnu::used]] bool exists(const string& key) const { return values_.count(key) != 0; }
    [[gnu::used]] bool delete_key(const string& key) { return values_.erase(key) != 0; }
    [[gnu::used]] void clear() { values_.clear(); }
    [[gnu::used]] zoq_handle<zoq_array<string>> get_keys() const {
        auto keys = zoq_make_handle<zoq_array<string>>();
        for (const auto& entry : values_) keys->insert_last(entry.first);
        return keys;
    }
#else
    any get(const string& key) const;
    var& operator[](const string& key);
    bool exists(const string& key) const;
    bool delete_key(const string& key);
    void clear();
    zoq_handle<zoq_array<string>> get_keys() const;
#endif
    uint size() const { return static_cast<uint>(values_.size()); }
    uint length() const { return size(); }
    uint get_size() const { return size(); }
    bool empty() const { return values_.empty(); }
    bool is_empty() const { return empty(); }
    uint opForBegin() const { return 0; }
    bool opForEnd(uint index) const { return index >= values_.size(); }
    uint opForNext(uint index) const { return index + 1; }
    const var& opForValue0(uint index) const { return std::next(values_.begin(), index)->second; }
    const string& opForValue1(uint index) const { return std::next(values_.begin(), index)->first; }
    string serialize() const;
    void zoq_write_text(std::ostream& output, int depth) const {
        if (depth > 31) {
            output << "RegisteredObject";
            return;
        }
        output << "{\n";
        bool first = true;
        for (const auto& entry : values_) {
            output << (first ? "" : ",\n") << std::string(depth + 1, '\t') << "\"" << entry.first.str() << "\":";
            entry.second.zoq_write_text(output, depth + 1);
            first = false;
        }
        output << "\n" << std::string(depth, '\t') << "}";
    }

private:
    std::map<string, var> values_;
#if !defined(ZOQ_STATIC_RUNTIME) || ZOQ_STATIC_RUNTIME != 2
    [[gnu::used]] const var* find(const string& key) const {
        const auto found = values_.find(key);
        return found != values_.end() ? &found->second : nullptr;
    }
#else
    const var* find(const string& key) const;
#endif
};
template <>
struct zoq_is_container<dictionary> : std::true_type {};

// Constructed ahead of every ordinary global: the start-up guard of the main
// unit fills them, and on Windows the order of inline variables across units
// does not follow the source.
inline zoq_array<string> ARGS [[gnu::init_priority(101)]];
inline string COMMAND_LINE [[gnu::init_priority(101)]];
// The command line as its accessor rows read it.
inline string get_COMMAND_LINE() { return COMMAND_LINE; }

// "async" and "async<T>": a function run with its arguments on a worker thread. The value it
// returns is kept as an "any"; a script exception it raises makes the work fail with its text.
// Releasing the object waits for the work. The plain "async" is async<void>.
template <class T>
class async : public zoq_managed_object {
public:
    template <class Function, class... Args>
    explicit async(Function&& function, Args&&... args) {
        worker_ = std::thread([this, function = std::decay_t<Function>(std::forward<Function>(function)),
                               arguments = std::make_tuple(std::decay_t<Args>(std::forward<Args>(args))...)]() mutable {
            run([&] { return std::apply(function, arguments); });
        });
    }
    async(const async&) = delete;
    ~async() override {
        if (worker_.get_id() == std::this_thread::get_id())
            worker_.detach();
        else if (worker_.joinable())
            worker_.join();
    }
    void wait() const {
        std::unique_lock<std::mutex> lock(mutex_);
        finished_.wait(lock, [this] { return complete_; });
    }
    void wait(uint milliseconds) const { try_wait(milliseconds); }
    bool try_wait(uint milliseconds = 0) const {
        std::unique_lock<std::mutex> lock(mutex_);
        return finished_.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return complete_; });
    }
    bool complete() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return complete_;
    }
    bool get_complete() const { return complete(); }
    bool failed() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return failed_;
    }
    bool get_failed() const { return failed(); }
    string get_exception() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return exception_;
    }
    // Waits for the work; empty when it failed or returned nothing.
    any get_value() const {
        wait();
        return value_;
    }

private:
    template <class Body>
    void run(Body&& body) {
        any value;
        string exception;
        bool failed = false;
        try {
            ZOQ_NativeExecution::entry guard;
            guard.require_admitted();
            if constexpr (std::is_void_v<decltype(body())>)
                body();
            else
                value.store(body());
        } catch (const zoq_script_error& error) {
            failed = true;
            exception = error.text();
        } catch (const std::bad_alloc&) {
            failed = true;
            exception = "Out of memory";
        } catch (...) {
            failed = true;
            exception = "Unknown exception";
        }
        std::lock_guard<std::mutex> lock(mutex_);
        value_ = std::move(value);
        exception_ = std::move(exception);
        failed_ = failed;
        complete_ = true;
        finished_.notify_all();
    }

    mutable std::mutex mutex_;
    mutable std::condition_variable finished_;
    bool complete_ = false, failed_ = false;
    string exception_;
    any value_;
    std::thread worker_;
};

// ---------------------------------------------------------------------------------------------
// Helpers of generated classes

// Calls the object's event method for the kind: -1 without one, 0 handled, 1 propagation stops.
// With args null it only asks whether the method exists.
template <class Object>
int zoq_engine_event_dispatch(Object& object, int kind, const void* args, const char** type) {
    if (type) *type = zoq_class_name<std::remove_cv_t<Object>>::value;
    return object.zoq_engine_event(kind, args, type);
}

// Script methods ignore C++ constness: opEquals need not be const.
template <class Self, class Other>
bool zoq_compare_equal_value(const Self& self, const Other& other) {
    Self& target = const_cast<Self&>(self);
    if constexpr (zoq_is_handle<Other>::value && !requires { target.opEquals(other); }) // a handle parameter takes null
        return target.opEquals(zoq_deref(other));
    else
        return target.opEquals(other);
}

// obj[index] of a class with get_opIndex and set_opIndex accessors.
template <class Object, class Index>
class zoq_indexed_property {
public:
    zoq_indexed_property(Object& object, Index index) : object_(object), index_(std::move(index)) {}
    operator decltype(std::declval<Object&>().get_opIndex(std::declval<Index>()))() const {
        return object_.get_opIndex(index_);
    }
    template <class V>
    zoq_indexed_property& operator=(V&& value) {
        object_.set_opIndex(index_, std::forward<V>(value));
        return *this;
    }

private:
    Object& object_;
    Index index_;
};

template <class T>
decltype(auto) zoq_primitive_argument(T&& x) {
    if constexpr (std::is_same_v<std::remove_cvref_t<T>, var>)
        return static_cast<double>(x);
    else
        return std::forward<T>(x);
}

// A new "ref" handle to the object that value denotes.
template <class V>
zoq_handle<ref> zoq_ref_initialize(V&& value) {
    using D = std::remove_cvref_t<V>;
    if constexpr (std::is_same_v<D, std::nullptr_t>)
        return zoq_handle<ref>();
    else if constexpr (zoq_is_container<D>::value && !std::is_lvalue_reference_v<V>)
        return zoq_handle<ref>(zoq_handle<D>(std::move(value))); // a temporary moves into a new object
    else
        return zoq_handle<ref>(zoq_handle_of(value));
}

// ---------------------------------------------------------------------------------------------
// Cycle collection

template <class T>
void zoq_gc_trace(zoq_gc_visitor& visitor, T& field) {
    if constexpr (zoq_is_handle<T>::value || zoq_is_owned<T>::value) {
        using E = std::remove_cv_t<typename T::element_type>;
        E* target = const_cast<E*>(field.shared().get());
        if constexpr (std::is_base_of_v<zoq_managed_object, E>) {
            if (target)
                visitor.handle(target, field.shared().use_count(), &field, &zoq_gc_visitor::reset<T>);
        } else if constexpr (requires {
                                 target->length();
                                 target->element(0);
                             }) {
            // An array held only by this field belongs to the object: its handles count as the
            // object's own. A shared array's handles stay outside references.
            if (target && field.shared().use_count() == 1) zoq_gc_trace(visitor, *target);
        }
    } else if constexpr (requires {
                             field.length();
                             field.element(0);
                         }) {
        for (uint i = 0; i < field.length(); i++) zoq_gc_trace(visitor, field.element(i));
    }
}

template <class Base, class Self>
void zoq_gc_trace_base(Self* self, zoq_gc_visitor& visitor) {
    if constexpr (std::is_base_of_v<zoq_managed_object, Base> && !std::is_same_v<Base, zoq_managed_object>)
        self->Base::zoq_gc_references(visitor);
}

namespace ZOQ_GC {

#if !defined(ZOQ_STATIC_RUNTIME) || ZOQ_STATIC_RUNTIME != 2
inline std::size_t collector::collect [[gnu::used]] () {
    std::vector<std::shared_ptr<zoq_managed_object>> live;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (collecting_) return 0;
        collecting_ = true;
        std::vector<std::weak_ptr<zoq_managed_object>> kept;
        for (auto& weak : objects_) {
            if (auto object = weak.lock()) {
                live.push_back(std::move(object));
                kept.push_back(weak);
            }
        }
        objects_ = std::move(kept);
    }
    // Trial deletion: count the references each object gets from other tracked objects. An object
    // with more owners than that (the "live" list holds one of them) is reachable from outside,
    // and so is everything it references.
    std::map<zoq_managed_object*, long> inside;
    for (auto& object : live) inside[object.get()] = 0;
    struct counting : zoq_gc_visitor {
        std::map<zoq_managed_object*, long>& inside;
        explicit counting(std::map<zoq_managed_object*, long>& i) : inside(i) {}
        void handle(zoq_managed_object* target, long, void*, void (*)(void*)) override {
            auto found = inside.find(target);
            if (found != inside.end()) found->second++;
        }
    } counter(inside);
    for (auto& object : live) object->zoq_gc_references(counter);
    std::vector<zoq_managed_object*> reachable;
    std::map<zoq_managed_object*, bool> marked;
    for (auto& object : live) {
        // owners: the references held elsewhere, the references from tracked objects and "live".
        if (object.use_count() - 1 > inside[object.get()]) reachable.push_back(object.get());
    }
    struct marking : zoq_gc_visitor {
        std::map<zoq_managed_object*, long>& inside;
        std::vector<zoq_managed_object*>& pending;
        marking(std::map<zoq_managed_object*, long>& i, std::vector<zoq_managed_object*>& p) : inside(i), pending(p) {}
        void handle(zoq_managed_object* target, long, void*, void (*)(void*)) override {
            if (inside.count(target)) pending.push_back(target);
        }
    } marker(inside, reachable);
    while (!reachable.empty()) {
        zoq_managed_object* object = reachable.back();
        reachable.pop_back();
        if (marked[object]) continue;
        marked[object] = true;
        object->zoq_gc_references(marker);
    }
    struct breaking : zoq_gc_visitor {
        void handle(zoq_managed_object*, long, void* slot, void (*clear)(void*)) override { clear(slot); }
    } breaker;
    std::vector<std::shared_ptr<zoq_managed_object>> garbage;
    for (auto& object : live)
        if (!marked[object.get()]) garbage.push_back(object);
    live.clear();
    for (auto& object : garbage) object->zoq_gc_finalize();
    for (auto& object : garbage) object->zoq_gc_references(breaker);
    const std::size_t freed = garbage.size();
    garbage.clear();
    std::lock_guard<std::mutex> lock(mutex_);
    collecting_ = false;
    next_collection_ = std::max<std::size_t>(1024, objects_.size() * 2);
    return freed;
}
#endif

} // namespace ZOQ_GC

inline void garbage_collect(bool = true) { ZOQ_GC::instance().collect(); }

// ---------------------------------------------------------------------------------------------
// Printing: the value text of every printable value

namespace ZOQ_Print {

struct enum_description {
    // Plain, not std::pair: its constructors take long to compile in every program with an enum.
    struct member {
        string name;
        int64 value;
    };
    string name;
    std::vector<member> members;
};

struct enum_view {
    int64 value;
    const enum_description* description;
};

inline enum_view enum_argument(int32 value, const enum_description& description) { return {value, &description}; }

// An array of enum values, printed element by element with their names.
template <class Array>
struct enum_array_view {
    const Array* values;
    const enum_description* description;
};

template <class Array>
requires requires(const Array& a) { a.length(); }
enum_array_view<Array> enum_argument(const Array& values, const enum_description& description) {
    return {&values, &description};
}

template <class T>
const T& object_argument(const T& value) {
    return value;
}

inline void enumeration(std::ostream& output, int64 value, const string& enum_name,
                        std::initializer_list<enum_description::member> members) {
    output << enum_name;
    for (const auto& member : members)
        if (static_cast<int32>(member.value) == static_cast<int32>(value)) output << "::" << member.name;
}

} // namespace ZOQ_Print

template <class E>
struct zoq_enum_names {
    static constexpr bool available = false;
};

template <class T>
void zoq_write_value(std::ostream& output, const T& value, int depth) {
    if constexpr (std::is_same_v<T, bool>) {
        output << (value ? "true" : "false");
    } else if constexpr (std::is_floating_point_v<T>) {
        output << zoq_text::real(static_cast<double>(value), 6);
    } else if constexpr (std::is_integral_v<T>) {
        if constexpr (std::is_signed_v<T>)
            output << static_cast<long long>(value);
        else
            output << static_cast<unsigned long long>(value);
    } else if constexpr (std::is_enum_v<T>) {
        if constexpr (zoq_enum_names<T>::available)
            zoq_enum_names<T>::print(output, value);
        else
            output << static_cast<long long>(value);
    } else if constexpr (std::is_same_v<T, string>) {
        output << value.str();
    } else if constexpr (std::is_convertible_v<const T&, const char*>) {
        output << static_cast<const char*>(value);
    } else if constexpr (std::is_same_v<T, ZOQ_Print::enum_view>) {
        output << value.description->name;
        for (const auto& member : value.description->members)
            if (static_cast<int32>(member.value) == static_cast<int32>(value.value)) output << "::" << member.name;
    } else if constexpr (requires {
                             value.values->get(0);
                             value.description->name;
                         }) {
        if (depth > 1) {
            output << "RegisteredObject";
            return;
        }
        output << "[";
        for (uint i = 0; i < value.values->length(); i++) {
            if (i) output << ", ";
            const auto element = value.values->get(i);
            if constexpr (requires { element.length(); })
                zoq_write_value(output, ZOQ_Print::enum_argument(element, *value.description), depth + 1);
            else
                zoq_write_value(output, ZOQ_Print::enum_view{static_cast<int64>(element), value.description},
                                depth + 1);
        }
        output << "]";
    } else if constexpr (zoq_is_handle<T>::value) {
        if (!value)
            output << "null";
        else if constexpr (zoq_script_class<std::remove_cv_t<typename T::element_type>>)
            output << "@" << zoq_class_name<std::remove_cv_t<typename T::element_type>>::value << "("
                   << value.identity() << ")";
        else
            zoq_write_value(output, *value, depth);
    } else if constexpr (zoq_is_owned<T>::value) {
        zoq_write_value(output, value.value(), depth);
    } else if constexpr (requires {
                             value.length();
                             value.get(std::size_t(0));
                             typename T::value_type;
                         }) {
        if (depth > 1) {
            output << "RegisteredObject";
            return;
        }
        output << "[";
        for (uint i = 0; i < value.length(); i++) {
            if (i) output << ", ";
            zoq_write_value(output, value.get(i), depth + 1);
        }
        output << "]";
    } else if constexpr (zoq_script_class<T>) {
        output << zoq_class_name<T>::value << "(" << static_cast<const void*>(&value) << ")";
    } else if constexpr (requires { value.zoq_write_text(output, depth); }) {
        value.zoq_write_text(output, depth);
    } else if constexpr (requires { value.opImplConv(); }) {
        output << string(value.opImplConv()).str();
    } else {
        output << "RegisteredObject";
    }
}

template <class... Values>
string zoq_pretty_string(const Values&... values) {
    std::ostringstream output;
    (zoq_write_value(output, values, 0), ...);
    return output.str();
}

template <class... Values>
void print(const Values&... values) {
    std::ostringstream output;
    bool first = true;
    ((output << (first ? "" : " "), zoq_write_value(output, values, 0), first = false), ...);
    const std::string text = output.str();
    zoq_runtime_write(text.data(), text.size());
}

template <class... Values>
void println(const Values&... values) {
    print(values...);
    zoq_runtime_write("\n", 1);
    zoq_runtime_flush();
}

// Expands "%<digits>" with the value of that slot (modulo the slot count).
template <class... Values>
std::string zoq_expand_placeholders(const std::string& format, const Values&... values) {
    constexpr std::size_t count = sizeof...(Values);
    if constexpr (count == 0) {
        return format;
    } else {
        std::vector<std::string> slots;
        ((slots.push_back([&] {
             std::ostringstream text;
             zoq_write_value(text, values, 0);
             return text.str();
         }())),
         ...);
        std::string result;
        for (std::size_t i = 0; i < format.size(); i++) {
            if (format[i] != '%' || i + 1 >= format.size() || format[i + 1] < '0' || format[i + 1] > '9') {
                result += format[i];
                continue;
            }
            uint64 number = 0;
            while (i + 1 < format.size() && format[i + 1] >= '0' && format[i + 1] <= '9')
                number = number * 10 + static_cast<uint64>(format[++i] - '0');
            // Omitted arguments of the 16 slots write nothing.
            if (number % 16 < count) result += slots[number % 16];
        }
        return result;
    }
}

template <class... Values>
string string::format(const Values&... values) const {
    return zoq_expand_placeholders(value_, values...);
}

template <class... Values>
void printf(const string& format, const Values&... values) {
    const std::string text = zoq_expand_placeholders(format.str(), values...);
    zoq_runtime_write_error(text.data(), text.size());
}

// An integer of format_int or format_uint: hexadecimal with "h" or "H", else the given conversion.
template <class N>
string zoq_format_integer(N value, const string& options, uint width, char conversion) {
    if (width >= 0x80000000u) {
        zoq_raise("Format width or precision is too large");
    }
    const std::string& o = options.str();
    std::string spec = "%";
    for (char flag : {'-', '+', ' ', '0'})
        if (o.find(flag == '-' ? 'l' : flag) != std::string::npos) spec += flag;
    spec += "*ll";
    spec += o.find('h') != std::string::npos ? 'x' : o.find('H') != std::string::npos ? 'X' : conversion;
    std::vector<char> buffer(width + 32);
    const int size = std::snprintf(buffer.data(), buffer.size(), spec.c_str(), static_cast<int>(width), value);
    return string(buffer.data(), size > 0 ? size : 0);
}
inline string format_int(int64 value, const string& options = "", uint width = 0) {
    return zoq_format_integer(static_cast<long long>(value), options, width, 'd');
}
inline string format_uint(uint64 value, const string& options = "", uint width = 0) {
    return zoq_format_integer(static_cast<unsigned long long>(value), options, width, 'u');
}

inline string format_float(double value, const string& options = "", uint width = 0, uint precision = 0) {
    if (width >= 0x80000000u || precision >= 0x80000000u) zoq_raise("Format width or precision is too large");
    const std::string& o = options.str();
    std::string spec = "%";
    for (char flag : {'-', '+', ' ', '0'})
        if (o.find(flag == '-' ? 'l' : flag) != std::string::npos) spec += flag;
    spec += "*.*";
    spec += o.find('e') != std::string::npos ? 'e' : o.find('E') != std::string::npos ? 'E' : 'f';
    const int size =
        std::snprintf(nullptr, 0, spec.c_str(), static_cast<int>(width), static_cast<int>(precision), value);
    std::vector<char> buffer(static_cast<std::size_t>(size > 0 ? size : 0) + 1);
    std::snprintf(buffer.data(), buffer.size(), spec.c_str(), static_cast<int>(width), static_cast<int>(precision),
                  value);
    return string(buffer.data(), size > 0 ? size : 0);
}

inline int64 parse_int(const string& text, uint base = 10, uint* byte_count = nullptr) {
    const std::string& s = text.str();
    if (byte_count) *byte_count = 0;
    if (base != 10 && base != 16) return 0;
    std::size_t i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    uint64 value = 0;
    for (; i < s.size(); i++) {
        const char c = s[i];
        int digit = c >= '0' && c <= '9'                 ? c - '0'
                    : base == 16 && c >= 'a' && c <= 'f' ? c - 'a' + 10
                    : base == 16 && c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                         : -1;
        if (digit < 0) break;
        value = value * base + static_cast<uint64>(digit);
    }
    if (byte_count) *byte_count = static_cast<uint>(i);
    return static_cast<int64>(negative ? 0 - value : value);
}
inline int64 parse_int(const string& text, uint base, uint& byte_count) { return parse_int(text, base, &byte_count); }
// An unsigned number of base 10 or 16: no sign is read.
inline uint64 parseUInt(const string& text, uint base = 10, uint* byte_count = nullptr) {
    if (byte_count) *byte_count = 0;
    if (text.str().starts_with('+') || text.str().starts_with('-')) return 0;
    return static_cast<uint64>(parse_int(text, base, byte_count));
}
inline uint64 parseUInt(const string& text, uint base, uint& byte_count) { return parseUInt(text, base, &byte_count); }

// ---------------------------------------------------------------------------------------------
// Character, byte and UTF-8 utilities

namespace zoq_utf8_detail {

// The length of the well-formed sequence at `at` (no overlong forms, surrogates or values past
// U+10FFFF), or 0.
inline int sequence_length(const std::string& text, std::size_t at) {
    if (at >= text.size()) return 0;
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    const int length = lead < 0x80 ? 1 : lead >= 0xC2 && lead <= 0xDF ? 2 : (lead >> 4) == 0xE ? 3
                                      : lead >= 0xF0 && lead <= 0xF4 ? 4 : 0;
    if (length == 0 || at + length > text.size()) return 0;
    for (int i = 1; i < length; i++)
        if ((byte(at + i) & 0xC0) != 0x80) return 0;
    const unsigned char second = length > 1 ? byte(at + 1) : 0;
    if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second > 0x9F) || (lead == 0xF0 && second < 0x90) ||
        (lead == 0xF4 && second > 0x8F))
        return 0;
    return length;
}

inline uint32 decode(const std::string& text, std::size_t at, int length) {
    uint32 code = length == 1 ? static_cast<unsigned char>(text[at]) : text[at] & (0x7F >> length);
    for (int i = 1; i < length; i++) code = code << 6 | (text[at + i] & 0x3F);
    return code;
}

// Code points; a byte that starts no well-formed sequence stands for itself, above U+10FFFF.
inline std::vector<uint32> units(const std::string& text) {
    std::vector<uint32> result;
    for (std::size_t at = 0; at < text.size();) {
        const int length = sequence_length(text, at);
        result.push_back(length ? decode(text, at, length) : 0x110000 + static_cast<unsigned char>(text[at]));
        at += length ? length : 1;
    }
    return result;
}

} // namespace zoq_utf8_detail

inline uint8 character_to_ascii(const string& character) {
    return character.str().empty() ? 0 : static_cast<uint8>(character.str()[0]);
}
inline string ascii_to_character(uint8 character_code) {
    return string(std::string(1, static_cast<char>(character_code)));
}

// The cheapest edit of one text into the other, by code points.
inline uint string_distance(const string& string1, const string& string2, uint insert_cost = 1,
                            uint delete_cost = 1, uint replace_cost = 1) {
    const std::vector<uint32> from = zoq_utf8_detail::units(string1.str());
    const std::vector<uint32> to = zoq_utf8_detail::units(string2.str());
    std::vector<uint64> row(to.size() + 1);
    for (std::size_t j = 0; j <= to.size(); j++) row[j] = j * uint64(insert_cost);
    for (std::size_t i = 1; i <= from.size(); i++) {
        uint64 diagonal = row[0];
        row[0] = i * uint64(delete_cost);
        for (std::size_t j = 1; j <= to.size(); j++) {
            const uint64 replaced = diagonal + (from[i - 1] == to[j - 1] ? 0 : replace_cost);
            diagonal = row[j];
            row[j] = std::min({replaced, row[j] + delete_cost, row[j - 1] + insert_cost});
        }
    }
    return static_cast<uint>(std::min<uint64>(row[to.size()], std::numeric_limits<uint>::max()));
}

namespace zoq_bytes_detail {
template <class T>
string to_bytes(T number) {
    std::string out(sizeof(T), '\0');
    std::memcpy(out.data(), &number, sizeof(T));
    return string(std::move(out));
}
template <class T>
T from_bytes(const string& data, const char* name) {
    if (data.str().size() < sizeof(T))
        zoq_raise(std::string(name) + " needs " + std::to_string(sizeof(T)) + " bytes");
    T number;
    std::memcpy(&number, data.str().data(), sizeof(T));
    return number;
}
} // namespace zoq_bytes_detail

inline string float_to_bytes(float number) { return zoq_bytes_detail::to_bytes(number); }
inline float bytes_to_float(const string& data) { return zoq_bytes_detail::from_bytes<float>(data, "bytes_to_float"); }
inline string double_to_bytes(double number) { return zoq_bytes_detail::to_bytes(number); }
inline double bytes_to_double(const string& data) {
    return zoq_bytes_detail::from_bytes<double>(data, "bytes_to_double");
}

// True when string1 sorts before string2 with runs of digits compared as numbers.
inline bool natural_number_sort(const string& string1, const string& string2) {
    const std::string &a = string1.str(), &b = string2.str();
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (digit(a[i]) && digit(b[j])) {
            std::size_t i_end = i, j_end = j;
            while (i < a.size() && a[i] == '0') ++i;
            while (j < b.size() && b[j] == '0') ++j;
            for (i_end = i; i_end < a.size() && digit(a[i_end]);) ++i_end;
            for (j_end = j; j_end < b.size() && digit(b[j_end]);) ++j_end;
            if (i_end - i != j_end - j) return i_end - i < j_end - j;
            const int order = a.compare(i, i_end - i, b, j, j_end - j);
            if (order != 0) return order < 0;
            i = i_end;
            j = j_end;
        } else {
            if (a[i] != b[j]) return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[j]);
            ++i;
            ++j;
        }
    }
    return a.size() - i < b.size() - j;
}

// The cursor of the character before `cursor`; 0 stays 0.
inline int utf8prev(const string& text, int cursor) {
    const std::string& s = text.str();
    std::size_t at = std::min<std::size_t>(cursor < 0 ? 0 : static_cast<std::size_t>(cursor), s.size());
    if (at == 0) return 0;
    for (std::size_t back = 1; back <= 4 && back <= at; back++)
        if (zoq_utf8_detail::sequence_length(s, at - back) == static_cast<int>(back)) return static_cast<int>(at - back);
    return static_cast<int>(at - 1);
}
// The cursor after the character at `cursor`; the end stays the end.
inline int utf8next(const string& text, int cursor) {
    const std::string& s = text.str();
    const std::size_t at = std::min<std::size_t>(cursor < 0 ? 0 : static_cast<std::size_t>(cursor), s.size());
    if (at == s.size()) return static_cast<int>(at);
    const int length = zoq_utf8_detail::sequence_length(s, at);
    return static_cast<int>(at + (length ? length : 1));
}
// The byte length of the character the text starts with, 0 when it starts with none.
inline int utf8size(const string& character) { return zoq_utf8_detail::sequence_length(character.str(), 0); }
// The working directory, as the system gives it; chdir reports failure as false.
inline string cwdir() {
    std::error_code error;
    const std::u8string path = std::filesystem::current_path(error).u8string();
    return error ? string() : string(std::string(path.begin(), path.end()));
}
inline bool chdir(const string& directory) {
    std::error_code error;
    std::filesystem::current_path(std::filesystem::u8path(directory.str()), error);
    return !error;
}

// Well-formed UTF-8; with ban_ascii_special also free of control characters other than tab and line ends.
inline bool utf8valid(const string& text, bool ban_ascii_special = true) {
    const std::string& s = text.str();
    for (std::size_t at = 0; at < s.size();) {
        const int length = zoq_utf8_detail::sequence_length(s, at);
        if (length == 0) return false;
        const unsigned char c = static_cast<unsigned char>(s[at]);
        if (ban_ascii_special && length == 1 && (c < 0x20 || c == 0x7F) && c != '\t' && c != '\n' && c != '\r')
            return false;
        at += length;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// foreach

// A temporary container is moved, so that it lives through the loop.
template <class C>
auto zoq_foreach_target(C&& container) -> decltype(auto) {
    using Target = decltype(zoq_deref(std::forward<C>(container)));
    if constexpr (!std::is_lvalue_reference_v<Target>)
        return std::remove_cvref_t<Target>(zoq_deref(std::forward<C>(container)));
    else
        return zoq_deref(std::forward<C>(container));
}
template <class C>
auto zoq_foreach_begin(C& container) {
    if constexpr (requires { container.opForBegin(); })
        return container.opForBegin();
    else
        return uint(0);
}
template <class C, class I>
bool zoq_foreach_end(C& container, const I& iterator) {
    if constexpr (requires { container.opForEnd(iterator); })
        return container.opForEnd(iterator);
    else
        return iterator >= container.length();
}
template <class C, class I>
void zoq_foreach_next(C& container, I& iterator) {
    if constexpr (requires { container.opForNext(iterator); })
        iterator = container.opForNext(iterator);
    else
        ++iterator;
}
template <int Index, class C, class I>
auto zoq_foreach_value(C& container, const I& iterator) -> decltype(auto) {
    if constexpr (Index == 0 && requires { container.opForValue0(iterator); })
        return container.opForValue0(iterator);
    else if constexpr (Index == 0 && requires { container.opForValue(iterator); })
        return container.opForValue(iterator);
    else if constexpr (Index == 1 && requires { container.opForValue1(iterator); })
        return container.opForValue1(iterator);
    else if constexpr (Index == 2)
        return container.opForValue2(iterator);
    else if constexpr (Index == 3)
        return container.opForValue3(iterator);
    else if constexpr (Index == 0)
        return (container.element(iterator));
    else
        return uint(iterator);
}

// ---------------------------------------------------------------------------------------------
// Delegates and imports

template <class Object, class Forward>
auto zoq_bind_script_method(const Object& object, const char*, Forward forward) {
    auto target = zoq_handle_of(const_cast<Object&>(object)); // script methods ignore C++ constness
    return [target, forward](auto&&... arguments) -> decltype(auto) {
        return forward(*target, std::forward<decltype(arguments)>(arguments)...);
    };
}

template <class T>
string zoq_function_signature_not_a_function(const T&) {
    return string();
}

namespace ZOQ_Scripting_Internal {

template <class Signature>
struct program_import;

} // namespace ZOQ_Scripting_Internal

// ---------------------------------------------------------------------------------------------
// Protected literals: the text of a release build's string literals is kept encrypted with
// ChaCha20. An executable decodes them all before its first initialiser runs: a routine of
// its start-up finds each text by its head in the executable's data. Elsewhere (a shared
// object) each text is decoded on first use.

#if defined(__linux__) && !defined(__ANDROID__) || defined(_WIN32)
#define ZOQ_LITERALS_DECODED_AT_START 1
#else
#define ZOQ_LITERALS_DECODED_AT_START 0
#endif
#if ZOQ_LITERALS_DECODED_AT_START && defined(__linux__) && (!defined(ZOQ_STATIC_RUNTIME) || ZOQ_STATIC_RUNTIME != 2)
#include <link.h>
#endif

namespace zoq_literal_detail {

inline constexpr uint64 rotl64(uint64 value, unsigned count) {
    count &= 63;
    return count ? (value << count) | (value >> (64 - count)) : value;
}

inline uint32 rotl32(uint32 value, int count) { return (value << count) | (value >> (32 - count)); }

// ChaCha20 (20 rounds, 12 zero nonce bytes, block counter from 0) over the bytes in place.
inline void chacha20(unsigned char* bytes, std::size_t size, const unsigned char* key) {
    uint32 input[16] = {0x61707865, 0x3320646e, 0x79622d32, 0x6b206574};
    for (int i = 0; i < 8; i++)
        input[4 + i] = uint32(key[4 * i]) | uint32(key[4 * i + 1]) << 8 | uint32(key[4 * i + 2]) << 16 |
                       uint32(key[4 * i + 3]) << 24;
    for (std::size_t offset = 0; offset < size; offset += 64) {
        uint32 x[16];
        std::memcpy(x, input, sizeof x);
        for (int round = 0; round < 10; round++) {
            auto quarter = [&x](int a, int b, int c, int d) {
                x[a] += x[b], x[d] = rotl32(x[d] ^ x[a], 16);
                x[c] += x[d], x[b] = rotl32(x[b] ^ x[c], 12);
                x[a] += x[b], x[d] = rotl32(x[d] ^ x[a], 8);
                x[c] += x[d], x[b] = rotl32(x[b] ^ x[c], 7);
            };
            quarter(0, 4, 8, 12), quarter(1, 5, 9, 13), quarter(2, 6, 10, 14), quarter(3, 7, 11, 15);
            quarter(0, 5, 10, 15), quarter(1, 6, 11, 12), quarter(2, 7, 8, 13), quarter(3, 4, 9, 14);
        }
        for (int i = 0; i < 16; i++) {
            const uint32 word = x[i] + input[i];
            for (int j = 0; j < 4 && offset + 4 * i + j < size; j++)
                bytes[offset + 4 * i + j] ^= static_cast<unsigned char>(word >> (8 * j));
        }
        input[12]++;
    }
}

// The head of a literal's text, followed by its bytes. The marker finds it; the check value,
// computed at compile time from the rest, rules out a false match. The state is 0 before
// the bytes are decoded, 2 while one thread decodes them, 1 after.
struct text_head {
    uint64 marker[2];
    uint64 size;
    uint64 layout;
    uint64 check;
    std::array<uint64, 8> words;
    std::atomic<unsigned char> state;
};

inline constexpr uint64 text_marker[2] = {0x8d3f6a1c5e27b904, 0x4be1c07a93d25f68};

inline constexpr uint64 check_step(uint64 value, uint64 word) {
    value = (value ^ word) * 0x9e3779b97f4a7c15;
    return value ^ (value >> 31);
}

inline constexpr uint64 text_check(const char* bytes, uint64 size, const std::array<uint64, 8>& words, uint64 layout) {
    uint64 value = check_step(check_step(text_marker[1], size), layout);
    for (uint64 word : words) value = check_step(value, word);
    for (uint64 i = 0; i < size; i++) value = check_step(value, static_cast<unsigned char>(bytes[i]));
    return value;
}

// The key derivation is the compiler's own (zoq_literal_key.hpp).
#if !defined(ZOQ_STATIC_RUNTIME) || ZOQ_STATIC_RUNTIME != 2
inline void decode [[gnu::used]] (unsigned char* bytes, std::size_t size, const std::array<uint64, 8>& words, int layout) {
    chacha20(bytes, size, zoq_literal_key::derive(words, unsigned(layout)).data());
}
#if ZOQ_LITERALS_DECODED_AT_START
// Decodes every text whose head lies in [begin, end), initialised data of the executable,
// before anything else runs. Reads past objects' bounds, hence unsanitised.
[[gnu::no_sanitize("address")]] inline void decode_texts(char* begin, char* end) noexcept {
    begin += -reinterpret_cast<std::uintptr_t>(begin) % alignof(text_head);
    for (char* at = begin; end - at >= std::ptrdiff_t(sizeof(text_head)); at += alignof(text_head)) {
        text_head& head = *reinterpret_cast<text_head*>(at);
        if (head.marker[0] != text_marker[0] || head.marker[1] != text_marker[1]) continue;
        char* bytes = at + sizeof(text_head);
        if (head.size > uint64(end - bytes) || head.state.load(std::memory_order_relaxed) != 0 ||
            head.check != text_check(bytes, head.size, head.words, head.layout))
            continue;
        decode(reinterpret_cast<unsigned char*>(bytes), head.size, head.words, int(head.layout));
        head.state.store(1, std::memory_order_relaxed);
    }
}
#ifdef _WIN32
inline uint32 image_field(const char* at) {
    uint32 value;
    std::memcpy(&value, at, sizeof value);
    return value;
}
// The writable initialised sections of the executable, from its PE headers.
inline int decode_executable_texts() {
    constexpr uint32 initialised = 0x40, writable = 0x80000000;
    char* image = reinterpret_cast<char*>(zoq_win32::GetModuleHandleW(nullptr));
    const char* headers = image + image_field(image + 0x3c);
    const uint32 count = image_field(headers + 6) & 0xffff;
    const char* section = headers + 24 + (image_field(headers + 20) & 0xffff);
    for (uint32 i = 0; i < count; i++, section += 40) {
        const uint32 flags = image_field(section + 36);
        char* begin = image + image_field(section + 12);
        if ((flags & initialised) && (flags & writable))
            decode_texts(begin, begin + std::min(image_field(section + 8), image_field(section + 16)));
    }
    return 0;
}
// The C initialisers of the start-up code run before every C++ constructor.
[[gnu::used, gnu::section(".CRT$XIB")]] static int (*decode_at_start)() = &decode_executable_texts;
#else
// The writable loaded segments of the executable, the first object reported.
inline int decode_object_texts(dl_phdr_info* object, std::size_t, void*) noexcept {
    for (int i = 0; i < object->dlpi_phnum; i++) {
        const ElfW(Phdr)& segment = object->dlpi_phdr[i];
        char* begin = reinterpret_cast<char*>(object->dlpi_addr + segment.p_vaddr);
        if (segment.p_type == PT_LOAD && (segment.p_flags & PF_W)) decode_texts(begin, begin + segment.p_filesz);
    }
    return 1;
}
inline void decode_executable_texts() { dl_iterate_phdr(&decode_object_texts, nullptr); }
// Runs before every constructor of the executable and of the libraries it loads.
[[gnu::used, gnu::section(".preinit_array")]] static void (*decode_at_start)() = &decode_executable_texts;
#endif
#else
[[gnu::cold, gnu::noinline, gnu::used]] inline void decode(std::atomic<unsigned char>& state, char* text,
                                                          std::size_t size, const std::array<uint64, 8>& words,
                                                          int layout) noexcept {
    unsigned char expected = 0;
    if (state.compare_exchange_strong(expected, 2, std::memory_order_acquire)) {
        decode(reinterpret_cast<unsigned char*>(text), size, words, layout);
        state.store(1, std::memory_order_release);
        return;
    }
    while (state.load(std::memory_order_acquire) != 1) std::this_thread::yield();
}
#endif
#elif !ZOQ_LITERALS_DECODED_AT_START
[[gnu::cold]] void decode(std::atomic<unsigned char>& state, char* text, std::size_t size,
                          const std::array<uint64, 8>& words, int layout) noexcept;
#endif

// A literal's text, initialised encoded at compile time: a function-local static of it
// needs no guard. One type for every literal of a size.
template <std::size_t N>
class text {
public:
    constexpr text(const char (&bytes)[N], const std::array<uint64, 8>& words, int number)
        : head_{{text_marker[0], text_marker[1]}, N, uint64(number), text_check(bytes, N, words, uint64(number)), words,
                {0}} {
        for (std::size_t i = 0; i < N; i++) bytes_[i] = bytes[i];
    }
    [[gnu::always_inline]] const char* data() const noexcept {
#if ZOQ_LITERALS_DECODED_AT_START
        // Decoded before the program started: the optimiser must not fold a read of the
        // bytes to their encoded initial value.
        const char* bytes = bytes_;
        asm("" : "+r"(bytes));
        return bytes;
#else
        if (head_.state.load(std::memory_order_acquire) != 1)
            decode(head_.state, bytes_, N, head_.words, int(head_.layout));
        return bytes_;
#endif
    }

private:
    mutable text_head head_;
    mutable char bytes_[N];
};

} // namespace zoq_literal_detail

template <std::size_t N, int D>
class zoq_protected_literal {
public:
    template <std::size_t M>
    consteval zoq_protected_literal(const char (&literal)[N], const char (&keystream)[M], std::array<uint64, 8> words)
        : bytes_{}, words_(words) {
        static_assert(M >= N);
        for (std::size_t i = 0; i < N; i++) bytes_[i] = static_cast<char>(literal[i] ^ keystream[i]);
    }
    constexpr zoq_literal_detail::text<N> decode() const { return {bytes_, words_, D}; }

private:
    char bytes_[N];
    std::array<uint64, 8> words_;
};

// ---------------------------------------------------------------------------------------------
// Embedded packs: the files appended to the executable behind a table and a footer

namespace zoq_pack_detail {

inline std::filesystem::path executable_path() { return zoq_platform::executable_path(); }

struct pack_location {
    bool found = false;
    uint64 offset = 0;
    uint64 size = 0;
};

inline uint64 little_endian(const unsigned char* bytes, int count) {
    uint64 value = 0;
    for (int i = count - 1; i >= 0; i--) value = value << 8 | bytes[i];
    return value;
}

// Finds the pack of that name (the first pack for an empty name) in the image of a file of
// file_size bytes whose last 32 bytes are footer and whose table is table. Inconsistent
// trailers find nothing.
inline bool valid_footer(const unsigned char* footer, uint64 file_size, uint64& count, uint64& table_offset,
                         uint64& table_size) {
    if (file_size < 32 || std::memcmp(footer, "VIROVID1", 8) != 0 || little_endian(footer + 8, 4) != 1) return false;
    count = little_endian(footer + 12, 4);
    table_offset = little_endian(footer + 16, 8);
    table_size = little_endian(footer + 24, 8);
    return table_offset <= file_size && table_size <= file_size - table_offset &&
           table_offset + table_size + 32 <= file_size;
}

// Every entry must lie inside the table and its pack before the table, or the file is rejected.
inline pack_location find_in_table(const unsigned char* table, uint64 table_size, uint64 count, uint64 table_offset,
                                   std::string_view name) {
    pack_location found;
    uint64 at = 0;
    for (uint64 i = 0; i < count; i++) {
        if (table_size - at < 4) return {};
        const uint64 length = little_endian(table + at, 4);
        at += 4;
        if (length > table_size - at || table_size - at - length < 16) return {};
        const std::string_view entry(reinterpret_cast<const char*>(table + at), static_cast<std::size_t>(length));
        at += length;
        const uint64 offset = little_endian(table + at, 8), size = little_endian(table + at + 8, 8);
        at += 16;
        if (offset > table_offset || size > table_offset - offset) return {};
        if (!found.found && (name.empty() || entry == name)) found = {true, offset, size};
    }
    return found;
}

inline pack_location find_embedded_pack(const std::filesystem::path& file, std::string_view name) {
    std::ifstream input(file, std::ios::binary);
    if (!input) return {};
    input.seekg(0, std::ios::end);
    const uint64 file_size = static_cast<uint64>(input.tellg());
    if (file_size < 32) return {};
    unsigned char footer[32];
    input.seekg(static_cast<std::streamoff>(file_size - 32));
    if (!input.read(reinterpret_cast<char*>(footer), 32)) return {};
    uint64 count, table_offset, table_size;
    if (!valid_footer(footer, file_size, count, table_offset, table_size)) return {};
    std::vector<unsigned char> table(static_cast<std::size_t>(table_size));
    input.seekg(static_cast<std::streamoff>(table_offset));
    if (!input.read(reinterpret_cast<char*>(table.data()), static_cast<std::streamsize>(table_size))) return {};
    return find_in_table(table.data(), table_size, count, table_offset, name);
}

} // namespace zoq_pack_detail

// The bytes of an embedded pack, by the script's file name: "*" + name, or "*" for the first pack.
inline bool zoq_read_embedded_pack(const string& file_name, std::string& bytes) {
    if (!file_name.starts_with("*")) return false;
    const std::filesystem::path self = zoq_pack_detail::executable_path();
    const auto pack = zoq_pack_detail::find_embedded_pack(self, std::string_view(file_name.str()).substr(1));
    if (!pack.found) return false;
    std::ifstream input(self, std::ios::binary);
    bytes.resize(static_cast<std::size_t>(pack.size));
    input.seekg(static_cast<std::streamoff>(pack.offset));
    return static_cast<bool>(input.read(bytes.data(), static_cast<std::streamsize>(pack.size)));
}

// ---------------------------------------------------------------------------------------------
// Program start-up, fatal reports and exit

namespace ZOQ_Fatal {

inline void report(const std::string& text) {
    zoq_runtime_flush();
    zoq_runtime_write_error(text.data(), text.size());
    zoq_runtime_flush();
}

inline void on_signal(int number) {
    static const char text[] = "Fatal error: the program crashed\n";
    zoq_runtime_write_error(text, sizeof text - 1);
    std::_Exit(128 + number);
}

// Idempotent. On Linux the handlers run on the alternate stack that the runtime gives the
// program's thread, so that a stack overflow is reported too.
#if !defined(ZOQ_STATIC_RUNTIME) || ZOQ_STATIC_RUNTIME != 2
inline void install [[gnu::used]] () {
    static const bool installed = [] {
        for (int number : {SIGSEGV, SIGFPE, SIGILL}) {
#ifdef _WIN32
            std::signal(number, &on_signal);
#else
            struct sigaction action = {};
            action.sa_handler = &on_signal;
            action.sa_flags = SA_ONSTACK;
            sigemptyset(&action.sa_mask);
            sigaction(number, &action, nullptr);
#endif
        }
        return true;
    }();
    (void)installed;
}
#else
void install();
#endif

// The report of an exception that no script code caught: its text, then where it was raised.
#if !defined(ZOQ_STATIC_RUNTIME) || ZOQ_STATIC_RUNTIME != 2
inline int report_unhandled_exception [[gnu::used]] () {
    const zoq_exception_record& record = zoq_last_exception();
    std::string text = "Unhandled exception: " + record.text + "\n";
    if (!record.file.empty() || record.line)
        text += "  in function '" + record.function + "', file " + record.file + ", line " +
                std::to_string(record.line) + "\n";
    report(text);
    return 70;
}
#else
int report_unhandled_exception();
#endif

#if !defined(ZOQ_STATIC_RUNTIME) || ZOQ_STATIC_RUNTIME != 2
inline void on_terminate [[gnu::used]] () noexcept {
    if (std::current_exception()) {
        zoq_capture_exception_info();
        std::_Exit(report_unhandled_exception());
    }
    report("Fatal error: the program terminated\n");
    std::_Exit(70);
}
#else
void on_terminate() noexcept;
#endif

inline void wait_for_dialogs() {}

} // namespace ZOQ_Fatal

namespace ZOQ_Runtime_Exit {

inline void (*release_globals_hook)() noexcept = nullptr;
inline void (*on_exit_hook)() = nullptr;

inline void run_on_exit() {
    if (auto hook = on_exit_hook) {
        on_exit_hook = nullptr;
        hook();
    }
}

#if !defined(ZOQ_STATIC_RUNTIME) || ZOQ_STATIC_RUNTIME != 2
inline void finish_program [[gnu::used]] () {
    static std::atomic<bool> finished{false};
    if (finished.exchange(true)) return;
    if (release_globals_hook) release_globals_hook();
    ZOQ_GC::instance().collect();
    zoq_runtime_flush();
}
#else
void finish_program();
#endif

} // namespace ZOQ_Runtime_Exit

inline int zoq_run_program(int argc, char** argv, int (*entry)(int, char**)) {
    return zoq_runtime_run(argc, argv, entry);
}

inline int zoq_program_exit_status(int code) { return code < 0 ? 65 : code; }

#ifdef _WIN32
inline string zoq_utf16_to_utf8(const wchar_t* text) {
    if (!text) return string();
    const int size = zoq_win32::WideCharToMultiByte(zoq_win32::CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string result(size > 0 ? size - 1 : 0, '\0');
    if (size > 1) zoq_win32::WideCharToMultiByte(zoq_win32::CP_UTF8, 0, text, -1, result.data(), size, nullptr, nullptr);
    return result;
}
inline std::wstring zoq_utf8_to_utf16(const char* text) {
    if (!text) return std::wstring();
    const int size = zoq_win32::MultiByteToWideChar(zoq_win32::CP_UTF8, 0, text, -1, nullptr, 0);
    std::wstring result(size > 0 ? size - 1 : 0, L'\0');
    if (size > 1) zoq_win32::MultiByteToWideChar(zoq_win32::CP_UTF8, 0, text, -1, result.data(), size);
    return result;
}
#endif

// The base of engine object classes: the runtime keeps an object's state in `state` and
// releases it through `release`. Copies start without state.
struct zoq_engine_tag {};
struct zoq_engine_object {
    void* state = nullptr;
    void (*release)(void*) = nullptr;
    zoq_engine_object() = default;
    zoq_engine_object(const zoq_engine_object&) {}
    // A move hands the state over.
    zoq_engine_object(zoq_engine_object&& other) noexcept : state(other.state), release(other.release) {
        other.state = nullptr;
        other.release = nullptr;
    }
    zoq_engine_object& operator=(const zoq_engine_object&) { return *this; }
    ~zoq_engine_object() {
        if (release) release(state);
    }
};

// Operators on engine objects, held by value or by handle, call the type's operator methods
// (opShl, opAdd_r, opAddAssign...), as generated classes do for their own.
template <class T>
struct zoq_is_engine_operand : std::is_base_of<zoq_engine_object, T> {};
template <class T>
struct zoq_is_engine_operand<zoq_handle<T>> : std::is_base_of<zoq_engine_object, T> {};
template <class T>
concept zoq_engine_operand = zoq_is_engine_operand<std::remove_cvref_t<T>>::value;

#define ZOQ_ENGINE_OPERATOR(symbol, method)                                                                        \
    template <zoq_engine_operand L, class R>                                                                       \
        requires requires(L&& l, R&& r) { zoq_deref(l).method(std::forward<R>(r)); }                               \
    decltype(auto) operator symbol(L&& l, R&& r) { return zoq_deref(l).method(std::forward<R>(r)); }
#define ZOQ_ENGINE_OPERATOR_PAIR(symbol, method)                                                                   \
    ZOQ_ENGINE_OPERATOR(symbol, method)                                                                            \
    template <class L, zoq_engine_operand R>                                                                       \
        requires(!requires(L&& l, R&& r) { zoq_deref(l).method(std::forward<R>(r)); }) &&                          \
                requires(L&& l, R&& r) { zoq_deref(r).method##_r(std::forward<L>(l)); }                            \
    decltype(auto) operator symbol(L&& l, R&& r) { return zoq_deref(r).method##_r(std::forward<L>(l)); }
ZOQ_ENGINE_OPERATOR_PAIR(+, opAdd)
ZOQ_ENGINE_OPERATOR_PAIR(-, opSub)
ZOQ_ENGINE_OPERATOR_PAIR(*, opMul)
ZOQ_ENGINE_OPERATOR_PAIR(/, opDiv)
ZOQ_ENGINE_OPERATOR_PAIR(%, opMod)
ZOQ_ENGINE_OPERATOR_PAIR(&, opAnd)
ZOQ_ENGINE_OPERATOR_PAIR(|, opOr)
ZOQ_ENGINE_OPERATOR_PAIR(^, opXor)
ZOQ_ENGINE_OPERATOR_PAIR(<<, opShl)
ZOQ_ENGINE_OPERATOR_PAIR(>>, opShr)
ZOQ_ENGINE_OPERATOR(+=, opAddAssign)
ZOQ_ENGINE_OPERATOR(-=, opSubAssign)
ZOQ_ENGINE_OPERATOR(*=, opMulAssign)
ZOQ_ENGINE_OPERATOR(/=, opDivAssign)
ZOQ_ENGINE_OPERATOR(%=, opModAssign)
ZOQ_ENGINE_OPERATOR(&=, opAndAssign)
ZOQ_ENGINE_OPERATOR(|=, opOrAssign)
ZOQ_ENGINE_OPERATOR(^=, opXorAssign)
ZOQ_ENGINE_OPERATOR(<<=, opShlAssign)
ZOQ_ENGINE_OPERATOR(>>=, opShrAssign)
#undef ZOQ_ENGINE_OPERATOR_PAIR
#undef ZOQ_ENGINE_OPERATOR

// Relational operators with an SDK object behind a handle compare the objects through opCmp.
#define ZOQ_HANDLE_RELATION(symbol)                                                                                \
    template <class L, class R>                                                                                    \
        requires(zoq_is_handle<std::remove_cvref_t<L>>::value || zoq_is_handle<std::remove_cvref_t<R>>::value) &&  \
                requires(L&& l, R&& r) { zoq_deref(l).opCmp(zoq_deref(r)); }                                       \
    bool operator symbol(L&& l, R&& r) { return zoq_deref(l).opCmp(zoq_deref(r)) symbol 0; }
ZOQ_HANDLE_RELATION(<)
ZOQ_HANDLE_RELATION(>)
ZOQ_HANDLE_RELATION(<=)
ZOQ_HANDLE_RELATION(>=)
#undef ZOQ_HANDLE_RELATION

#include "zoq_physics.hpp"
#include "zoq_atomic.hpp"
#include "zoq_datastream.hpp"
#include "zoq_library.hpp"
#include "zoq_random.hpp"
#include "zoq_serialization.hpp"
#include "zoq_sound.hpp"
#if __has_include("zoq_plugins.hpp")
#include "zoq_plugins.hpp"
#endif
#include "zoq_time.hpp"
#include "zoq_internet.hpp"
// Without the script-module layer, program imports raise at run time.
#ifndef ZOQ_DYNAMIC_SCRIPTING
namespace ZOQ_Scripting_Internal {
template <class R, class... P>
struct program_import<R(P...)> {
    template <class N, class... A>
    static R call(N, A&&...) {
        zoq_raise("script modules are unavailable");
    }
};
} // namespace ZOQ_Scripting_Internal
#endif
#include "zoq_bindings.generated.hpp"
#include "zoq_algorithms.hpp"
#include "zoq_coroutine.hpp"
#include "zoq_input.hpp"
#include "zoq_keycodes.hpp"
#include "zoq_mail.hpp"
#include "zoq_map.hpp"
#include "zoq_regexp.hpp"
#include "zoq_regexp_options.hpp"
#include "zoq_timer_wheel.h"
#include "zoq_ui.hpp"
#include "zoq_window_flags.hpp"
