#pragma once

#include <string>

namespace ZOQ::Compiler {

// Raw deflate (no zlib header or trailer) at compression level 9.
std::string deflate_raw(const std::string& data);

uint32_t crc32_of(const std::string& data);

} // namespace ZOQ::Compiler
