// ZOQ SDK: character, byte and UTF-8 utilities.
// A part of zoq.hpp, which holds the parts in order.
#pragma once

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
