#pragma once

#include "base/result.h"

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace ZOQ::Compiler {

// A data pack that a script asks to carry inside the game.
struct EmbeddedPack {
    std::filesystem::path path;
    std::string name;
};

constexpr size_t embedded_footer_size = 32;

// Appends the packs, their table and the "VIROVID1" footer to the linked
// executable. On failure the executable is cut back to its size before the
// call.
Result<void> append_embedded_packs(const std::filesystem::path& executable, const std::vector<EmbeddedPack>& packs);

} // namespace ZOQ::Compiler
