#pragma once

// How a large program's definitions are spread over translation units that
// compile in parallel.

#include <cstdint>
#include <string>
#include <vector>

namespace ZOQ::Compiler {

// A main unit at least this long is divided when units are wanted.
inline constexpr uint64_t unit_split_threshold = 0x100000;

// The unit count for `total` bytes of definitions: `requested` when not 0,
// else one unit per MiB, at most half the hardware threads (8 from 18
// threads on), three times that from 12 threads on, at least 1.
uint64_t unit_count(uint64_t total, uint64_t requested, unsigned hardware_threads);

// Unit texts of `prefix` and whole chunks: a unit is closed as soon as it
// holds total / count bytes of chunks.
std::vector<std::string> distribute_chunks(const std::vector<std::string>& chunks, uint64_t count,
                                           const std::string& prefix);

} // namespace ZOQ::Compiler
