#include "backend/generation_context.h"

namespace ZOQ::Compiler {

SeededTwister::SeededTwister(uint32_t seed) {
    state_[0] = seed;
    for (uint32_t i = 1; i < size; ++i) state_[i] = 1812433253u * (state_[i - 1] ^ (state_[i - 1] >> 30)) + i;
}

// std::seed_seq::generate over the state, then the seeding of std::mt19937
// from it: the state may not be all zero in its 19937 bits.
void SeededTwister::seed(const std::array<uint32_t, 4>& words) {
    constexpr size_t n = size, p = (n - 11) / 2, q = p + 11;
    std::array<uint32_t, size>& x = state_;
    x.fill(0x8b8b8b8bu);
    const auto at = [](size_t k) { return k < n ? k : k - n; };
    for (size_t k = 0; k < n; ++k) {
        const uint32_t mixed = x[k] ^ x[at(k + p)] ^ x[k == 0 ? n - 1 : k - 1];
        const uint32_t r1 = 1664525u * (mixed ^ (mixed >> 27));
        const uint32_t r2 = r1 + (k == 0 ? uint32_t(words.size()) : uint32_t(k) + (k <= 4 ? words[k - 1] : 0));
        x[at(k + p)] += r1;
        x[at(k + q)] += r2;
        x[k] = r2;
    }
    for (size_t k = 0; k < n; ++k) {
        const uint32_t mixed = x[k] + x[at(k + p)] + x[k == 0 ? n - 1 : k - 1];
        const uint32_t r3 = 1566083941u * (mixed ^ (mixed >> 27));
        const uint32_t r4 = r3 - uint32_t(k);
        x[at(k + p)] ^= r3;
        x[at(k + q)] ^= r4;
        x[k] = r4;
    }
    bool zero = (x[0] & 0x80000000u) == 0;
    for (size_t i = 1; zero && i < n; ++i) zero = x[i] == 0;
    if (zero) x[0] = 0x80000000u;
    next_ = size;
}

uint32_t SeededTwister::operator()() {
    constexpr size_t m = 397;
    if (next_ == size) next_ = 0;
    const size_t i = next_++;
    const uint32_t y = (state_[i] & 0x80000000u) | (state_[i + 1 < size ? i + 1 : 0] & 0x7fffffffu);
    state_[i] = state_[i + m < size ? i + m : i + m - size] ^ (y >> 1) ^ ((y & 1u) ? 0x9908b0dfu : 0u);
    uint32_t z = state_[i];
    z ^= z >> 11;
    z ^= (z << 7) & 0x9d2c5680u;
    z ^= (z << 15) & 0xefc60000u;
    return z ^ (z >> 18);
}

LiteralRandomSource::LiteralRandomSource(std::optional<uint32_t> seed, bool by_text) {
    if (seed) generator_.emplace(*seed);
    if (seed && by_text) text_seed_ = seed;
}

void LiteralRandomSource::begin_literal(const std::string& quoted) {
    if (!text_seed_) return;
    uint64_t text = 0xcbf29ce484222325ull; // FNV-1a
    for (unsigned char byte : quoted) text = (text ^ byte) * 0x100000001b3ull;
    generator_->seed({*text_seed_, uint32_t(text), uint32_t(text >> 32), begun_[quoted]++});
}

uint32_t LiteralRandomSource::draw() {
    if (generator_) return uint32_t((*generator_)());
    if (!device_) device_ = std::make_unique<std::random_device>();
    return uint32_t((*device_)());
}

} // namespace ZOQ::Compiler
