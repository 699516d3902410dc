// Protected string literals: the key derivation and the check value of an
// encoded text, shared by the compiler (which draws the material and encodes
// the text) and the SDK's decoder. Obfuscation only: the material travels
// with the program.
#pragma once

#include <array>
#include <cstdint>

namespace zoq_literal_key {

using Material = std::array<std::uint64_t, 8>;
using Key = std::array<std::uint8_t, 32>;

constexpr std::uint64_t rotate_left(std::uint64_t value, unsigned count) {
    count &= 63;
    return count == 0 ? value : (value << count) | (value >> (64 - count));
}

// Key word k (0 to 3) is w[j], rotated left by the six-bit field at bit
// 58 - 2 * layout of w[4 + (j + 1) % 4], combined by exclusive or with
// w[4 + j], where j is (k + layout) % 4 for layouts 0 to 3 and
// (3 - k + layout) % 4 for layouts 4 to 7. The key holds the four words in
// order, least significant byte first.
constexpr Key derive(const Material& material, unsigned layout) {
    layout &= 7;
    const unsigned shift = 58 - 2 * layout;
    Key key{};
    for (unsigned k = 0; k < 4; ++k) {
        const unsigned j = (layout < 4 ? k + layout : 3 - k + layout) % 4;
        const std::uint64_t base = material[j];
        const std::uint64_t rotation = material[4 + (j + 1) % 4];
        const std::uint64_t mask = material[4 + j];
        const std::uint64_t word = rotate_left(base, unsigned(rotation >> shift) & 63) ^ mask;
        for (unsigned byte = 0; byte < 8; ++byte) key[k * 8 + byte] = std::uint8_t(word >> (8 * byte));
    }
    return key;
}

// The marker that opens the head of every encoded text.
inline constexpr std::uint64_t text_marker[2] = {0x8d3f6a1c5e27b904, 0x4be1c07a93d25f68};

constexpr std::uint64_t check_step(std::uint64_t value, std::uint64_t word) {
    value = (value ^ word) * 0x9e3779b97f4a7c15;
    return value ^ (value >> 31);
}

// The check value of an encoded text of `size` bytes: it rules out a false
// match of the marker.
constexpr std::uint64_t text_check(const char* bytes, std::uint64_t size, const Material& words, std::uint64_t layout) {
    std::uint64_t value = check_step(check_step(text_marker[1], size), layout);
    for (std::uint64_t word : words) value = check_step(value, word);
    for (std::uint64_t i = 0; i < size; i++) value = check_step(value, static_cast<unsigned char>(bytes[i]));
    return value;
}

} // namespace zoq_literal_key
