#include "driver/package/zip_writer.h"

#include "driver/package/archive_entries.h"
#include "driver/package/deflate.h"

#include "base/file_failure.h"

#include <ctime>
#include <fstream>
#include <vector>

namespace ZOQ::Compiler {

namespace fs = std::filesystem;

namespace {

constexpr uint64_t zip_limit = uint64_t(1) << 32;
constexpr size_t max_zip_entries = 0xffff;

struct ZipMember {
    std::string name;
    uint16_t method = 0;
    uint16_t time = 0;
    uint16_t date = 0;
    uint32_t crc = 0;
    uint32_t compressed_size = 0;
    uint32_t size = 0;
    uint32_t attributes = 0;
    uint32_t offset = 0;
};

// The fields that local and central headers share, from "version needed" on.
void append_common_fields(std::string& out, const ZipMember& m) {
    append_u16_le(out, 20);
    append_u16_le(out, 0x0800);
    append_u16_le(out, m.method);
    append_u16_le(out, m.time);
    append_u16_le(out, m.date);
    append_u32_le(out, m.crc);
    append_u32_le(out, m.compressed_size);
    append_u32_le(out, m.size);
    append_u16_le(out, uint16_t(m.name.size()));
    append_u16_le(out, 0);
}

std::string local_header(const ZipMember& m) {
    std::string out;
    append_u32_le(out, 0x04034b50);
    append_common_fields(out, m);
    return out + m.name;
}

std::string central_header(const ZipMember& m) {
    std::string out;
    append_u32_le(out, 0x02014b50);
    append_u16_le(out, 0x031E);
    append_common_fields(out, m);
    append_u16_le(out, 0);
    append_u16_le(out, 0);
    append_u16_le(out, 0);
    append_u32_le(out, m.attributes);
    append_u32_le(out, m.offset);
    return out + m.name;
}

std::string end_record(size_t count, uint32_t directory_size, uint32_t directory_offset) {
    std::string out;
    append_u32_le(out, 0x06054b50);
    append_u16_le(out, 0);
    append_u16_le(out, 0);
    append_u16_le(out, uint16_t(count));
    append_u16_le(out, uint16_t(count));
    append_u32_le(out, directory_size);
    append_u32_le(out, directory_offset);
    append_u16_le(out, 0);
    return out;
}

} // namespace

bool dos_time_and_date(int64_t mtime, uint16_t& time, uint16_t& date) {
    time = 0;
    date = 0x0021;
    std::time_t seconds = std::time_t(mtime);
    std::tm local{};
    if (!localtime_r(&seconds, &local) || local.tm_year + 1900 < 1980)
        return true;
    int year = local.tm_year + 1900;
    if (year > 2107)
        return false;
    time = uint16_t(local.tm_hour * 2048 + local.tm_min * 32 + local.tm_sec / 2);
    date = uint16_t((year - 1980) * 512 + (local.tm_mon + 1) * 32 + local.tm_mday);
    return true;
}

Result<void> write_zip_archive(const fs::path& source_folder, const fs::path& archive_path,
                               const std::set<std::string>& executable_names,
                               const std::set<std::string>& stored_names) {
    std::vector<ArchiveEntry> entries;
    collect_archive_entries(source_folder, "", entries);
    if (entries.size() > max_zip_entries)
        return fail("the archive exceeds the zip limit of 65535 entries");
    std::ofstream out(archive_path, std::ios::binary | std::ios::trunc);
    if (!out)
        return fail(file_failure("unable to create", archive_path));
    std::string directory;
    uint64_t offset = 0;
    for (const ArchiveEntry& entry : entries) {
        ZipMember member;
        member.name = entry.is_directory ? entry.name + "/" : entry.name;
        member.offset = uint32_t(offset);
        std::string data;
        if (entry.is_directory) {
            member.attributes = 0x41ED0010;
        } else {
            if (entry.size >= zip_limit)
                return fail("the archive exceeds the 4 GB zip limit");
            std::string content;
            if (!read_whole_file(entry.source, content))
                return fail(file_failure("unable to read", entry.source));
            member.crc = crc32_of(content);
            member.size = uint32_t(content.size());
            member.method = stored_names.count(entry.name) ? 0 : 8;
            data = member.method == 8 ? deflate_raw(content) : std::move(content);
            member.compressed_size = uint32_t(data.size());
            member.attributes = executable_names.count(entry.name) ? 0x81ED0000 : 0x81A40000;
        }
        if (!dos_time_and_date(entry.mtime, member.time, member.date))
            return fail("the modification time of " + entry.source.string() + " is past what a zip archive can hold");
        std::string header = local_header(member);
        offset += header.size() + data.size();
        if (offset >= zip_limit)
            return fail("the archive exceeds the 4 GB zip limit");
        out << header << data;
        directory += central_header(member);
    }
    if (offset + directory.size() + 22 >= zip_limit)
        return fail("the archive exceeds the 4 GB zip limit");
    out << directory << end_record(entries.size(), uint32_t(directory.size()), uint32_t(offset));
    out.flush();
    if (!out)
        return fail(file_failure("unable to write", archive_path));
    return {};
}

} // namespace ZOQ::Compiler
