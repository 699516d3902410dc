#pragma once

#include "base/result.h"

#include <filesystem>
#include <set>
#include <string>

namespace ZOQ::Compiler {

// Packs the tree below `source_folder` into a ZIP file (deflate level 9,
// Unix modes, UTF-8 names, no ZIP64). Names in `executable_names` get mode
// 0755, names in `stored_names` are stored uncompressed.
Result<void> write_zip_archive(const std::filesystem::path& source_folder, const std::filesystem::path& archive_path,
                               const std::set<std::string>& executable_names,
                               const std::set<std::string>& stored_names);

// Local time as the DOS time and date fields of ZIP headers; false when the
// year is past what the date field can hold (2107). Years before 1980 give
// 1980-01-01 00:00.
bool dos_time_and_date(int64_t mtime, uint16_t& time, uint16_t& date);

} // namespace ZOQ::Compiler
