#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

namespace ZOQ::Compiler {

// Script-engine access bits of the engine's global functions, properties
// and constants (unqualified names, one bit each).
struct ApiAccessMaskEntry {
    std::string_view name;
    uint32_t mask;
};

std::span<const ApiAccessMaskEntry> api_access_mask_entries();

// The mask of the engine-control group (garbage collection, locks, the
// profiler), which a name the table does not list gets too.
inline constexpr uint32_t api_engine_control_access = 0x80000000;

// The entries as a map, built on first use; lookups compare exact text.
const std::unordered_map<std::string, uint32_t>& api_access_mask_map();

} // namespace ZOQ::Compiler
