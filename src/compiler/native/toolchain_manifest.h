#pragma once

#include "base/result.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace ZOQ::Compiler {

// ".manifest" of an installed toolchain: one line per installed file,
// "<content hash> <size> <modification time in ns> <path>". A later line for
// a path replaces an earlier one (a merged target component appends its own).
inline constexpr const char* toolchain_manifest_name = ".manifest";

struct ManifestEntry {
    std::string path; // relative to the toolchain folder, "/" separated
    uint64_t size = 0;
    int64_t modified = 0; // nanoseconds since 1970
    std::string hash;     // content_hash of the bytes
};

// The entry of an installed file: its hash as given, size and time read now.
Result<ManifestEntry> describe_installed_file(const std::filesystem::path& folder, const std::string& path,
                                              std::string hash);

// Writes the manifest anew (under a temporary name, then renamed).
Result<void> write_toolchain_manifest(const std::filesystem::path& folder, const std::vector<ManifestEntry>& entries);

// Adds lines to the manifest in one write.
Result<void> append_toolchain_manifest(const std::filesystem::path& folder, const std::vector<ManifestEntry>& entries);

// The cheap check of an installation: every file of the manifest still has
// its size and modification time. A file whose time alone changed is hashed;
// when its content is the same, the manifest takes the new time. Returns the
// first damaged file ("<manifest>" when the manifest itself is missing or
// unreadable), or nothing when the installation is intact.
std::optional<std::string> find_damaged_file(const std::filesystem::path& folder);

// find_damaged_file once per process and folder: an intact folder is not
// checked again.
std::optional<std::string> damage_of(const std::filesystem::path& folder);

// "its manifest is missing" or "<file> changed", for the note on a damaged folder.
std::string damage_text(const std::string& damaged_file);

} // namespace ZOQ::Compiler
