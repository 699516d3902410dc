#include "backend/generation_context.h"

namespace ZOQ::Compiler {

LiteralRandomSource::LiteralRandomSource(std::optional<uint32_t> seed, bool by_text) {
    if (seed) generator_.emplace(*seed);
    if (seed && by_text) text_seed_ = seed;
}

void LiteralRandomSource::begin_literal(const std::string& quoted) {
    if (!text_seed_) return;
    uint64_t text = 0xcbf29ce484222325ull; // FNV-1a
    for (unsigned char byte : quoted) text = (text ^ byte) * 0x100000001b3ull;
    std::seed_seq words{*text_seed_, uint32_t(text), uint32_t(text >> 32), begun_[quoted]++};
    generator_->seed(words);
}

uint32_t LiteralRandomSource::draw() {
    if (generator_) return uint32_t((*generator_)());
    if (!device_) device_ = std::make_unique<std::random_device>();
    return uint32_t((*device_)());
}

} // namespace ZOQ::Compiler
