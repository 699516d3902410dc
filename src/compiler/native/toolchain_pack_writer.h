#pragma once

#include "base/result.h"

#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace ZOQ::Compiler {

// One file of a pack: its path inside the pack and where its bytes come from
// (the file at source, or content when source is empty).
struct PackEntry {
    std::string path;
    std::filesystem::path source;
    std::string content;
};

// Appends one record (path, zero byte, u64 size, bytes) to a record sequence.
void append_pack_record(std::string& records, const std::string& path, const std::string& content);

// Writes the magic and the xz stream of the records; threads > 1 compresses
// in parallel.
Result<void> write_toolchain_pack(const std::vector<PackEntry>& entries, std::ostream& out, uint32_t threads);

// The pack of an already formed record sequence (for synthetic packs).
std::string pack_records(const std::string& records);

} // namespace ZOQ::Compiler
