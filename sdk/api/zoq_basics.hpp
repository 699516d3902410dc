// ZOQ SDK: basic type names, script errors and number text.
// A part of zoq.hpp, which holds the parts in order.
#pragma once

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
class any;
using dictionaryValue = var; // the language's name of a dictionary's value type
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
