#pragma once

// Unpacking of component archives into a staging folder, without the
// archive's top-level folder. Entries that would leave the folder are
// skipped; links are never created.

#include "base/result.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace ZOQ::Compiler::AndroidComponents {

// Errors of writing, of corrupt compressed data and of malformed tar
// numbers are thrown as std::runtime_error.
Result<void> extract_zip(const std::filesystem::path& archive, const std::filesystem::path& staging);
Result<void> extract_tar_gz(const std::filesystem::path& archive, const std::filesystem::path& staging);

// The path under the staging folder, or empty for an entry that is skipped.
std::string check_archive_path(std::string_view name);

void write_extracted_file(const std::filesystem::path& folder, const std::string& relative_path, std::string_view bytes,
                          uint32_t mode);

// Entries held in memory are at most this large.
constexpr size_t max_extracted_entry = size_t(1) << 31;

} // namespace ZOQ::Compiler::AndroidComponents
