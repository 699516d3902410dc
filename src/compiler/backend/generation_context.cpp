#include "backend/generation_context.h"

namespace ZOQ::Compiler {

LiteralRandomSource::LiteralRandomSource(std::optional<uint32_t> seed) {
    if (seed) generator_.emplace(*seed);
}

uint32_t LiteralRandomSource::draw() {
    if (generator_) return uint32_t((*generator_)());
    if (!device_) device_ = std::make_unique<std::random_device>();
    return uint32_t((*device_)());
}

} // namespace ZOQ::Compiler
