// ZOQ SDK: printing, format and parse of values.
// A part of zoq.hpp, which holds the parts in order.
#pragma once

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
