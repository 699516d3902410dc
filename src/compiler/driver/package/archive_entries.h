#pragma once

#include "android_package/little_endian.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace ZOQ::Compiler {

// One file or folder below the folder that a product archive packs.
struct ArchiveEntry {
    std::filesystem::path source;
    std::string name; // relative, "/"-separated, no trailing "/"
    bool is_directory = false;
    uint64_t size = 0;
    int64_t mtime = 0; // seconds since 1970; 0 when unknown
};

// Appends the entries below `folder`, siblings in byte order, each folder
// followed at once by its contents. Symbolic links are left out.
void collect_archive_entries(const std::filesystem::path& folder, const std::string& prefix,
                             std::vector<ArchiveEntry>& entries);

bool read_whole_file(const std::filesystem::path& path, std::string& content);

} // namespace ZOQ::Compiler
