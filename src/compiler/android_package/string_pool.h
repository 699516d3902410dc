#pragma once

// The string pool chunk of Android's binary XML and resource table.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace ZOQ::Compiler::Android {

struct StringPool {
    std::vector<std::string> strings;      // position = pool index
    std::map<std::string, uint32_t> index; // first position of each string
};

uint32_t intern_string(StringPool& pool, const std::string& text);

// One length field of a UTF-8 pool string: one byte below 128, else two.
void append_pool_length8(std::string& bytes, size_t length);

// The whole pool chunk for `strings` in order, UTF-8 or UTF-16 form.
std::string encode_string_pool(const std::vector<std::string>& strings, bool utf8);

// Resource chunk header: type, header size, chunk size.
void append_chunk_header(std::string& bytes, uint16_t type, uint16_t header_size, uint32_t size);

std::u16string utf16_units(const std::string& text);

} // namespace ZOQ::Compiler::Android
