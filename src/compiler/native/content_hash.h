#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace ZOQ::Compiler {

// 64-bit FNV-1a with the cache's own start value. It names SDK folders,
// installed toolchains, target components, precompiled headers and the
// scripting-API name lists.
class ContentHash {
public:
    void add(const void* data, size_t size);
    void add(std::string_view text) { add(text.data(), text.size()); }
    uint64_t value() const { return value_; }
    std::string text() const; // 16 lower-case hexadecimal digits

private:
    uint64_t value_ = 0x14650fb0739d0383ULL;
};

std::string content_hash(std::string_view bytes);
std::string hash_text(uint64_t value);

} // namespace ZOQ::Compiler
