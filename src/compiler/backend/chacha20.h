#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace ZOQ::Compiler {

// `size` bytes of the ChaCha20 keystream (20 rounds, 96-bit nonce, 32-bit
// block counter) from block `counter` on.
std::vector<uint8_t> chacha20_keystream(const std::array<uint8_t, 32>& key, const std::array<uint8_t, 12>& nonce,
                                        uint32_t counter, size_t size);

} // namespace ZOQ::Compiler
