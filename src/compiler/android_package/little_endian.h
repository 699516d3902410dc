#pragma once

// Little-endian field writers of every binary format the tool writes.

#include <cstdint>
#include <string>

namespace ZOQ::Compiler {

inline void append_u16_le(std::string& bytes, uint16_t value) {
    bytes.push_back(char(value & 0xff));
    bytes.push_back(char(value >> 8));
}

inline void append_u32_le(std::string& bytes, uint32_t value) {
    append_u16_le(bytes, uint16_t(value & 0xffff));
    append_u16_le(bytes, uint16_t(value >> 16));
}

inline void append_u64_le(std::string& bytes, uint64_t value) {
    append_u32_le(bytes, uint32_t(value & 0xffffffff));
    append_u32_le(bytes, uint32_t(value >> 32));
}

} // namespace ZOQ::Compiler
