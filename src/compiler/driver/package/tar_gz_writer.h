#pragma once

#include "base/result.h"

#include <filesystem>
#include <set>
#include <string>

namespace ZOQ::Compiler {

// Packs the tree below `source_folder` into a ustar archive compressed with
// gzip at level 9. Names in `executable_names` get mode 0755.
Result<void> write_tar_gz_archive(const std::filesystem::path& source_folder, const std::filesystem::path& archive_path,
                                  const std::set<std::string>& executable_names);

} // namespace ZOQ::Compiler
