/*
 * Numbers strings as they are first met and encodes a finished list as one chunk: header, one
 * 32-bit offset per string, then the string data. Entry n of the list gets offset n, so the
 * numbers from intern_string stay valid as long as pool.strings is encoded without reordering. The
 * append helpers write only at the end of the given bytes, so they must be called in the order of
 * the format's fields.
 */
#include "android_package/string_pool.h"

#include "android_package/little_endian.h"

namespace ZOQ::Compiler::Android {

uint32_t intern_string(StringPool& pool, const std::string& text) {
    // The candidate index is the list size before the push, which is where a new string lands. For
    // a known string emplace changes nothing, and the first position is returned.
    auto [it, added] = pool.index.emplace(text, uint32_t(pool.strings.size()));
    if (added) pool.strings.push_back(text);
    return it->second;
}

void append_pool_length8(std::string& bytes, size_t length) {
    // The high byte goes first, with its top bit as the mark of the long form: 300 (0x12c) becomes
    // 0x81 0x2c. That leaves 15 bits for the length.
    if (length >= 128) bytes.push_back(char(0x80 | (length >> 8)));
    bytes.push_back(char(length & 0xff));
}

void append_chunk_header(std::string& bytes, uint16_t type, uint16_t header_size, uint32_t size) {
    append_u16_le(bytes, type);
    append_u16_le(bytes, header_size);
    append_u32_le(bytes, size);
}

// Lenient conversion: lead bytes give their payload bits, the following bytes
// six bits each, whatever their high bits; no validation.
std::u16string utf16_units(const std::string& text) {
    std::u16string units;
    size_t i = 0;
    while (i < text.size()) {
        unsigned char lead = text[i];
        uint32_t value = lead;
        size_t follow = 0;
        if (lead >= 0xf0) {
            value = lead & 0x07;
            follow = 3;
        } else if (lead >= 0xe0) {
            value = lead & 0x0f;
            follow = 2;
        } else if (lead >= 0xc0) {
            value = lead & 0x1f;
            follow = 1;
        }
        // A sequence cut off by the end of the text yields a value from the bytes that are there.
        for (size_t k = 1; k <= follow && i + k < text.size(); ++k)
            value = value * 64 + (static_cast<unsigned char>(text[i + k]) & 0x3f);
        i += 1 + follow;
        if (value <= 0xffff) {
            units.push_back(char16_t(value));
        } else {
            // U+1F600 gives 0xd83d and 0xde00. The low half needs no subtraction, because 0x10000
            // leaves the lowest ten bits unchanged.
            units.push_back(char16_t(0xd800 + ((value - 0x10000) >> 10)));
            units.push_back(char16_t(0xdc00 | (value & 0x3ff)));
        }
    }
    return units;
}

namespace {

// Characters counted as UTF-16 units, so that a character beyond U+FFFF
// counts twice, as the platform's reader expects.
void append_utf8_entry(std::string& data, const std::string& text) {
    append_pool_length8(data, utf16_units(text).size());
    append_pool_length8(data, text.size());
    data += text;
    data.push_back('\0');
}

void append_utf16_entry(std::string& data, const std::string& text) {
    std::u16string units = utf16_units(text);
    size_t count = units.size();
    // A longer count takes two units, high part first: 70000 (0x11170) becomes 0x8001 0x1170.
    if (count > 0x7fff) {
        append_u16_le(data, uint16_t(0x8000 | (count >> 16)));
        append_u16_le(data, uint16_t(count & 0xffff));
    } else {
        append_u16_le(data, uint16_t(count));
    }
    for (char16_t unit : units) append_u16_le(data, unit);
    append_u16_le(data, 0);
}

} // namespace

std::string encode_string_pool(const std::vector<std::string>& strings, bool utf8) {
    std::string offsets;
    std::string data;
    for (const std::string& text : strings) {
        append_u32_le(offsets, uint32_t(data.size()));
        if (utf8)
            append_utf8_entry(data, text);
        else
            append_utf16_entry(data, text);
    }
    // Pads to a multiple of four; the outer remainder turns a padding of 4 into 0.
    data.append((4 - data.size() % 4) % 4, '\0');
    // Offsets count from here, not from the chunk start. For the single UTF-8 string "abc", the
    // data is 6 bytes padded to 8, the strings start at 28 + 4 = 32 and the chunk size is 40.
    uint32_t strings_start = uint32_t(28 + offsets.size());
    std::string chunk;
    append_chunk_header(chunk, 0x0001, 28, uint32_t(strings_start + data.size()));
    append_u32_le(chunk, uint32_t(strings.size()));
    append_u32_le(chunk, 0);
    append_u32_le(chunk, utf8 ? 0x100 : 0);
    append_u32_le(chunk, strings_start);
    append_u32_le(chunk, 0);
    return chunk + offsets + data;
}

} // namespace ZOQ::Compiler::Android
