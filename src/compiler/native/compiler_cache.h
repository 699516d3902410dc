#pragma once

#include "base/result.h"

#include <filesystem>
#include <string>
#include <vector>

namespace ZOQ::Compiler {

// "<temporary directory>/ZOQ/cache" when it can be used, as inspected; none
// when there is no temporary directory or the folders belong to another user.
// Fails when the cache holds links or unexpected entries.
Result<std::vector<std::filesystem::path>> cache_root_candidates();

// Validates and creates the cache root once per process; later calls return
// the first result.
Result<std::filesystem::path> inspect_compiler_cache(const std::filesystem::path& path);

// The first candidate in which a file can be created, chosen on the first call
// whose inspection succeeds; fails when there is none.
Result<std::filesystem::path> compiler_cache_root();

// "<root>/scripting-api-<fingerprint>-<hash16>.txt".
Result<std::filesystem::path> scripting_api_cache_name(const std::string& hash16);

// Removes stale entries below root (among them the build and bundle folders
// of processes that have ended); only the first call of a process works.
void prune_compiler_cache(const std::filesystem::path& root, const std::string& sdk_fingerprint,
                          const std::filesystem::path& toolchain);

} // namespace ZOQ::Compiler
