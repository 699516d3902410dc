/*
 * Writes ZIP archives one entry at a time while keeping the running offset, the entry count and
 * the central directory built so far. Each add returns a local record that the caller must place
 * directly after the previous one, since the directory already holds its offset. finish then hands
 * over the directory and the end record; write_zip runs the whole sequence in memory.
 */
#include "android_package/zip_archive.h"

#include "android_package/deflate.h"
#include "android_package/little_endian.h"
#include "base/utf8_text.h"

namespace ZOQ::Compiler {

namespace {

// Sizes and offsets must stay below this value, so that they fit the format's 32-bit fields.
constexpr uint64_t zip_limit = uint64_t(1) << 32;
constexpr size_t max_zip_entries = 0xffff;
constexpr size_t local_header_size = 30;
constexpr char size_limit_message[] = "the archive exceeds the 4 GB zip limit";

// Holds the entry by reference, so it must not outlive the add call that makes it.
struct ZipMember {
    const ZipEntry& entry;
    uint16_t method;
    uint32_t crc;
    uint32_t compressed_size;
    uint32_t offset;
};

// The fields that local and central headers share, from "version needed" to
// the name length.
void append_common_fields(std::string& out, const ZipMember& m) {
    append_u16_le(out, m.entry.version_needed ? m.entry.version_needed : m.method == 0 ? 10 : 20);
    // Flag bit 11 marks the name as UTF-8.
    append_u16_le(out, 0x0800);
    append_u16_le(out, m.method);
    append_u16_le(out, m.entry.time);
    append_u16_le(out, m.entry.date);
    append_u32_le(out, m.crc);
    append_u32_le(out, m.compressed_size);
    append_u32_le(out, uint32_t(m.entry.data.size()));
    append_u16_le(out, uint16_t(m.entry.name.size()));
}

void append_central_header(std::string& out, const ZipMember& m) {
    append_u32_le(out, 0x02014b50);
    append_u16_le(out, m.entry.version_made_by);
    append_common_fields(out, m);
    append_u16_le(out, 0); // extra field
    append_u16_le(out, 0); // comment
    append_u16_le(out, 0); // disk
    append_u16_le(out, 0); // internal attributes
    append_u32_le(out, m.entry.external_attributes);
    append_u32_le(out, m.offset);
    out += m.entry.name;
}

} // namespace

// Every refusal returns before the offset, count or directory changes, so a failed entry leaves
// the writer as it was.
Result<std::string> ZipFormatWriter::add(const ZipEntry& entry) {
    if (count_ == max_zip_entries) return fail("the archive exceeds the zip limit of 65535 entries");
    if (entry.name.size() > 0xffff)
        return fail("the zip entry name " + entry.name.substr(0, 64) + "... is longer than 65535 bytes");
    if (entry.data.size() >= zip_limit) return fail(size_limit_message);
    if (!valid_utf8(entry.name)) // the entry is marked as UTF-8
        return fail("the file name " + entry.name + " is not valid UTF-8, which a zip archive needs");
    uint64_t padding = 0;
    if (entry.stored) {
        if (entry.alignment == 0) return fail("the zip entry " + entry.name + " has an alignment of 0");
        // The data starts after the 30-byte header, the name and the padding. At offset 1000 with
        // a 30-byte name and alignment 16384, that is 1060 without padding, so 15324 bytes are
        // added.
        padding =
            (entry.alignment - (offset_ + local_header_size + entry.name.size()) % entry.alignment) % entry.alignment;
        if (padding > 0xffff)
            return fail("the alignment of the zip entry " + entry.name + " needs more than 65535 bytes of padding");
    }
    std::string deflated = entry.stored ? std::string() : deflate_raw(entry.data);
    const std::string& data = entry.stored ? entry.data : deflated;
    // The checksum covers the uncompressed content, also for deflated entries.
    ZipMember member{entry, uint16_t(entry.stored ? 0 : 8), crc32_of(entry.data), uint32_t(data.size()),
                     uint32_t(offset_)};
    std::string record;
    record.reserve(local_header_size + entry.name.size() + padding + data.size());
    append_u32_le(record, 0x04034b50);
    append_common_fields(record, member);
    // The padding is declared as the local header's extra field, whose length has 16 bits; the
    // central header has no extra field.
    append_u16_le(record, uint16_t(padding));
    record += entry.name;
    record.append(padding, '\0');
    record += data;
    // This also covers the 32-bit casts above: a record that ends below the limit has an offset
    // and a compressed size that fit.
    if (offset_ + record.size() >= zip_limit) return fail(size_limit_message);
    offset_ += record.size();
    ++count_;
    append_central_header(directory_, member);
    return record;
}

Result<ZipSections> ZipFormatWriter::finish() {
    // The 22 bytes are the end record without a comment.
    if (offset_ + directory_.size() + 22 >= zip_limit) return fail(size_limit_message);
    ZipSections sections;
    std::string& end = sections.end_record;
    append_u32_le(end, 0x06054b50);
    append_u16_le(end, 0);
    append_u16_le(end, 0);
    append_u16_le(end, uint16_t(count_));
    append_u16_le(end, uint16_t(count_));
    append_u32_le(end, uint32_t(directory_.size()));
    append_u32_le(end, uint32_t(offset_));
    append_u16_le(end, 0);
    // Moved out only after its size went into the end record. The offset and count are not reset,
    // so a writer serves one archive.
    sections.central_directory = std::move(directory_);
    directory_.clear();
    return sections;
}

Result<ZipSections> write_zip(const std::vector<ZipEntry>& entries) {
    // Refuses an overlong list before any entry is compressed.
    if (entries.size() > max_zip_entries) return fail("the archive exceeds the zip limit of 65535 entries");
    ZipFormatWriter writer;
    std::string local_records;
    for (const ZipEntry& entry : entries) {
        Result<std::string> record = writer.add(entry);
        if (!record) return fail(record.error());
        local_records += *record;
    }
    Result<ZipSections> sections = writer.finish();
    if (sections) sections->local_records = std::move(local_records);
    return sections;
}

std::string joined_archive(const ZipSections& sections) {
    return sections.local_records + sections.central_directory + sections.end_record;
}

} // namespace ZOQ::Compiler
