#include "native/content_hash.h"

namespace ZOQ::Compiler {

void ContentHash::add(const void* data, size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    uint64_t value = value_;
    for (size_t i = 0; i < size; ++i) {
        value ^= bytes[i];
        value *= 0x100000001b3ULL;
    }
    value_ = value;
}

std::string ContentHash::text() const { return hash_text(value_); }

std::string hash_text(uint64_t value) {
    static const char digits[] = "0123456789abcdef";
    std::string text(16, '0');
    for (int i = 15; i >= 0; --i) {
        text[i] = digits[value & 15];
        value >>= 4;
    }
    return text;
}

std::string content_hash(std::string_view bytes) {
    ContentHash hash;
    hash.add(bytes);
    return hash.text();
}

} // namespace ZOQ::Compiler
