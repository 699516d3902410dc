#include "backend/unit_split.h"

#include <algorithm>

namespace ZOQ::Compiler {

uint64_t unit_count(uint64_t total, uint64_t requested, unsigned hardware_threads) {
    if (requested != 0) return requested;
    const uint64_t half = hardware_threads >= 18 ? 8 : std::max<uint64_t>(hardware_threads / 2, 1);
    // From twelve threads on the native build parses two units at once
    // (`compile_thread_count`) beside a third unit's parts: units a third as
    // large keep its memory.
    return std::min(total / 0x100000 + 1, hardware_threads >= 12 ? 3 * half : half);
}

std::vector<std::string> distribute_chunks(const std::vector<std::string>& chunks, uint64_t count,
                                           const std::string& prefix) {
    uint64_t total = 0;
    for (const std::string& chunk : chunks) total += chunk.size();
    const uint64_t target = std::max<uint64_t>(total / std::max<uint64_t>(count, 1), 1);
    std::vector<std::string> units;
    std::string buffer;
    for (const std::string& chunk : chunks) {
        buffer += chunk;
        if (buffer.size() < target) continue;
        units.push_back(prefix + buffer);
        buffer.clear();
    }
    if (!buffer.empty()) units.push_back(prefix + buffer);
    return units;
}

} // namespace ZOQ::Compiler
