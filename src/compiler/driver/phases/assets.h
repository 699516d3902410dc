#pragma once

#include "base/result.h"

#include "base/diagnostic.h"
#include "driver/phases/embedded_packs.h"
#include "frontend/preprocessor.h"

#include <filesystem>
#include <string>
#include <vector>

namespace ZOQ::Compiler {

// One asset file and where it goes inside the staging folder.
struct AssetCopy {
    std::filesystem::path source;
    std::filesystem::path destination;
};

// Checks every asset request; good ones become copies, bad ones
// diagnostics at their declaring line. `executable` is the resolved path of
// the program the build writes. For Windows targets a backslash separates
// names too, drive letters, colons and device names are refused, and names
// are compared without regard to case.
void check_assets(const std::vector<AssetSpec>& specs, const std::filesystem::path& absolute_script,
                  const std::filesystem::path& resolved_staging, const std::filesystem::path& executable, bool windows,
                  std::vector<AssetCopy>& copies, std::vector<Diagnostic>& diagnostics);

void check_embedded_packs(const std::vector<EmbeddedPackSpec>& specs, std::vector<EmbeddedPack>& packs,
                          std::vector<Diagnostic>& diagnostics);

// Copies the assets into the staging folder; an identical file already there
// is left alone. For Windows targets a file beside the destination whose name
// differs only in case (a run-time library, for example) is an error.
Result<void> copy_assets(const std::vector<AssetCopy>& copies, const std::filesystem::path& resolved_staging,
                         bool windows);

// Relative path from `base` to `path`, "/"-separated; empty when it leaves
// `base` (a ".." component) or is `base` itself.
std::string path_inside(const std::filesystem::path& base, const std::filesystem::path& path);

} // namespace ZOQ::Compiler
