// ZOQ SDK: embedded packs.
// A part of zoq.hpp, which holds the parts in order.
#pragma once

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
