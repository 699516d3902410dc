#pragma once

#include "base/result.h"

#include <filesystem>
#include <string>
#include <vector>

namespace ZOQ::Compiler {

// Why there is no compiler cache.
extern const char* const no_cache_root;

// "<temporary directory>/ZOQ/cache", then the per-user "$XDG_CACHE_HOME/zoq"
// (else "~/.cache/zoq") when the first belongs to another user or cannot be
// written; each as inspected, none that belongs to another user. Fails when
// the cache holds links or unexpected entries.
Result<std::vector<std::filesystem::path>> cache_root_candidates();

// Validates and creates a cache root once per process; later calls for that
// root return at once.
Result<std::filesystem::path> inspect_compiler_cache(const std::filesystem::path& path);

// The first candidate in which a file can be created, chosen on the first call
// whose inspection succeeds; fails when there is none.
Result<std::filesystem::path> compiler_cache_root();

// "<root>/scripting-api-<fingerprint>-<hash16>.txt".
Result<std::filesystem::path> scripting_api_cache_name(const std::string& hash16);

// The program objects an SDK folder keeps: the most recently used ones.
constexpr size_t kept_program_objects = 256;
// The objects of program parts it keeps ("program-parts"): the most recently used ones.
constexpr size_t kept_part_objects = 256;
// The records of program units it keeps ("program-parts/units"): the most recently compiled ones.
constexpr size_t kept_unit_records = 16;
// The linked executables it keeps ("program-links"): the most recently used ones.
constexpr size_t kept_program_links = 16;
// The precompiled program headers it keeps ("program-headers"): the most recently used ones.
constexpr size_t kept_program_headers = 8;

// The generated programs the cache root keeps ("program-texts"): the most recently used ones.
constexpr size_t kept_program_texts = 16;

// Removes stale entries below root (among them the build and bundle folders
// of processes that have ended, and generated programs, program objects, their
// parts' objects and linked executables past the most recently used ones); only the first call of a process works.
void prune_compiler_cache(const std::filesystem::path& root, const std::string& sdk_fingerprint,
                          const std::filesystem::path& toolchain);

} // namespace ZOQ::Compiler
