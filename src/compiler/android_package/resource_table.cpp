#include "android_package/resource_table.h"

#include "android_package/little_endian.h"
#include "android_package/string_pool.h"

namespace ZOQ::Compiler::Android {

namespace {

std::string type_spec_chunk() {
    std::string chunk;
    append_chunk_header(chunk, 0x0202, 16, 20);
    chunk.push_back(1); // type id
    chunk.append(3, '\0');
    append_u32_le(chunk, 1); // entry count
    append_u32_le(chunk, 0); // configuration flags of entry 0
    return chunk;
}

std::string type_chunk() {
    std::string chunk;
    append_chunk_header(chunk, 0x0201, 84, 104);
    chunk.push_back(1); // type id
    chunk.append(3, '\0');
    append_u32_le(chunk, 1);  // entry count
    append_u32_le(chunk, 88); // entries start
    append_u32_le(chunk, 64); // configuration size; the default configuration
    chunk.append(60, '\0');
    append_u32_le(chunk, 0); // offset of entry 0
    append_u16_le(chunk, 8); // entry size
    append_u16_le(chunk, 0); // flags
    append_u32_le(chunk, 0); // key "icon"
    append_u16_le(chunk, 8); // value size
    chunk.push_back('\0');
    chunk.push_back(0x03);   // string
    append_u32_le(chunk, 0); // the icon path in the global pool
    return chunk;
}

} // namespace

std::string encode_resource_table(const std::string& package_name, const std::string& icon_path) {
    std::string type_strings = encode_string_pool({"drawable"}, false);
    std::string key_strings = encode_string_pool({"icon"}, false);
    std::string body = type_strings + key_strings + type_spec_chunk() + type_chunk();

    std::string package;
    append_chunk_header(package, 0x0200, 288, uint32_t(288 + body.size()));
    append_u32_le(package, 0x7f);
    for (size_t i = 0; i < 128; ++i)
        append_u16_le(package, i < 127 && i < package_name.size() ? static_cast<unsigned char>(package_name[i]) : 0);
    append_u32_le(package, 288);                                 // type strings
    append_u32_le(package, 1);                                   // last public type
    append_u32_le(package, uint32_t(288 + type_strings.size())); // key strings
    append_u32_le(package, 1);                                   // last public key
    append_u32_le(package, 0);                                   // type id offset

    std::string global = encode_string_pool({icon_path}, true);
    std::string table;
    append_chunk_header(table, 0x0002, 12, uint32_t(12 + global.size() + package.size() + body.size()));
    append_u32_le(table, 1);
    return table + global + package + body;
}

} // namespace ZOQ::Compiler::Android
