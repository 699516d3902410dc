/*
 * Walks the collected entries of a folder once, turning each into a ZIP record that goes to the
 * output stream at once, so only one file's data is loaded at a time. The central directory and
 * end record are written last, after `finish`. An error midway returns at once and leaves the
 * partly written archive behind.
 */
#include "driver/package/zip_writer.h"

#include "android_package/zip_archive.h"
#include "driver/package/archive_entries.h"

#include "base/file_failure.h"

#include <ctime>
#include <fstream>
#include <vector>

namespace ZOQ::Compiler {

namespace fs = std::filesystem;

bool dos_time_and_date(int64_t mtime, uint16_t& time, uint16_t& date) {
    time = 0;
    // 1980-01-01 as a DOS date: year offset 0, month 1 * 32, day 1, which is 33. It stays when the
    // time cannot be converted.
    date = 0x0021;
    std::time_t seconds = std::time_t(mtime);
    std::tm local{};
    if (!localtime_r(&seconds, &local) || local.tm_year + 1900 < 1980) return true;
    int year = local.tm_year + 1900;
    if (year > 2107) return false;
    // Seconds are halved to fit five bits: 13:45:30 gives 26624 + 1440 + 15 = 28079.
    time = uint16_t(local.tm_hour * 2048 + local.tm_min * 32 + local.tm_sec / 2);
    date = uint16_t((year - 1980) * 512 + (local.tm_mon + 1) * 32 + local.tm_mday);
    return true;
}

Result<void> write_zip_archive(const fs::path& source_folder, const fs::path& archive_path,
                               const std::set<std::string>& executable_names,
                               const std::set<std::string>& stored_names) {
    std::vector<ArchiveEntry> entries;
    collect_archive_entries(source_folder, "", entries);
    if (entries.size() > 0xffff) return fail("the archive exceeds the zip limit of 65535 entries");
    std::ofstream out(archive_path, std::ios::binary | std::ios::trunc);
    if (!out) return fail(file_failure("unable to create", archive_path));
    ZipFormatWriter writer;
    for (const ArchiveEntry& entry : entries) {
        ZipEntry member;
        member.version_made_by = 0x031E;
        member.version_needed = 20;
        member.name = entry.is_directory ? entry.name + "/" : entry.name;
        if (entry.is_directory) {
            member.stored = true;
            // The high 16 bits hold the Unix mode (directory, 0755), the low ones the DOS
            // directory flag.
            member.external_attributes = 0x41ED0010;
        } else {
            if (!read_whole_file(entry.source, member.data)) return fail(file_failure("unable to read", entry.source));
            member.stored = stored_names.count(entry.name) > 0;
            member.external_attributes = executable_names.count(entry.name) ? 0x81ED0000 : 0x81A40000;
        }
        if (!dos_time_and_date(entry.mtime, member.time, member.date))
            return fail("the modification time of " + entry.source.string() + " is past what a zip archive can hold");
        Result<std::string> record = writer.add(member);
        if (!record) return fail(record.error());
        out << *record;
    }
    Result<ZipSections> sections = writer.finish();
    if (!sections) return fail(sections.error());
    out << sections->central_directory << sections->end_record;
    // Flushing first brings buffered write errors into the stream state, so this one check covers
    // the earlier writes too.
    out.flush();
    if (!out) return fail(file_failure("unable to write", archive_path));
    return {};
}

} // namespace ZOQ::Compiler
