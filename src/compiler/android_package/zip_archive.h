#pragma once

// The one ZIP format writer: Android packages and bundles (whole archive in
// memory, as three sections) and desktop product archives (entry by entry).
// No Zip64 and no data descriptors; inputs beyond the format's limits fail.

#include "base/result.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ZOQ::Compiler {

struct ZipEntry {
    std::string name;       // "/"-separated, written unchanged
    std::string data;       // uncompressed content
    bool stored = false;    // true: method 0 and aligned; false: deflated
    uint64_t alignment = 1; // boundary of a stored entry's data, from the archive start
    // The fixed stamp (1 January 1981, 00:00) unless a product archive gives the file's time.
    uint16_t time = 0;
    uint16_t date = 0x0221;
    uint32_t external_attributes = 0x81A40000; // Unix mode in the upper 16 bits
    // Header versions: packages give "made by" 2.0 and "needed" by method
    // (0: 10 stored, 20 deflated); product archives give 3.0 and 20.
    uint16_t version_made_by = 0x0314;
    uint16_t version_needed = 0;
};

// A written archive: the three parts a v2 signature digests. The end record's
// directory offset is the size of `local_records`.
struct ZipSections {
    std::string local_records;
    std::string central_directory;
    std::string end_record;
};

class ZipFormatWriter {
public:
    // The local record of `entry` (header, name, padding, data) at the current
    // offset; its central header is kept for `finish`.
    Result<std::string> add(const ZipEntry& entry);
    // The central directory and the end record, after every entry.
    Result<ZipSections> finish();

private:
    uint64_t offset_ = 0;
    size_t count_ = 0;
    std::string directory_;
};

Result<ZipSections> write_zip(const std::vector<ZipEntry>& entries);

// The archive as one file image: the three sections one after another.
std::string joined_archive(const ZipSections& sections);

} // namespace ZOQ::Compiler
