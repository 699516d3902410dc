#pragma once

#include "base/result.h"

#include <filesystem>

namespace ZOQ::Compiler {

// Opens and exclusively locks (flock, without waiting) the lock file of one
// build output; fails saying that another build holds it. The descriptor is
// not inherited by hook commands. Its holder removes the file before closing it.
Result<int> lock_build_output(const std::filesystem::path& lock_file, const std::filesystem::path& output);

} // namespace ZOQ::Compiler
