#include "backend/chacha20.h"

namespace ZOQ::Compiler {
namespace {

uint32_t rotate(uint32_t value, int count) { return (value << count) | (value >> (32 - count)); }

void quarter_round(uint32_t* x, int a, int b, int c, int d) {
    x[a] += x[b], x[d] = rotate(x[d] ^ x[a], 16);
    x[c] += x[d], x[b] = rotate(x[b] ^ x[c], 12);
    x[a] += x[b], x[d] = rotate(x[d] ^ x[a], 8);
    x[c] += x[d], x[b] = rotate(x[b] ^ x[c], 7);
}

uint32_t load_le(const uint8_t* bytes) {
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

} // namespace

std::vector<uint8_t> chacha20_keystream(const std::array<uint8_t, 32>& key, const std::array<uint8_t, 12>& nonce,
                                        uint32_t counter, size_t size) {
    uint32_t state[16] = {0x61707865, 0x3320646e, 0x79622d32, 0x6b206574};
    for (int i = 0; i < 8; ++i) state[4 + i] = load_le(key.data() + 4 * i);
    for (int i = 0; i < 3; ++i) state[13 + i] = load_le(nonce.data() + 4 * i);
    std::vector<uint8_t> stream;
    stream.reserve(size + 64);
    while (stream.size() < size) {
        state[12] = counter++;
        uint32_t x[16];
        for (int i = 0; i < 16; ++i) x[i] = state[i];
        for (int round = 0; round < 10; ++round) {
            quarter_round(x, 0, 4, 8, 12), quarter_round(x, 1, 5, 9, 13);
            quarter_round(x, 2, 6, 10, 14), quarter_round(x, 3, 7, 11, 15);
            quarter_round(x, 0, 5, 10, 15), quarter_round(x, 1, 6, 11, 12);
            quarter_round(x, 2, 7, 8, 13), quarter_round(x, 3, 4, 9, 14);
        }
        for (int i = 0; i < 16; ++i) {
            const uint32_t word = x[i] + state[i];
            for (int byte = 0; byte < 4; ++byte) stream.push_back(uint8_t(word >> (8 * byte)));
        }
    }
    stream.resize(size);
    return stream;
}

} // namespace ZOQ::Compiler
