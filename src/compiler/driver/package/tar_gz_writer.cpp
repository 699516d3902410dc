#include "driver/package/tar_gz_writer.h"

#include "driver/package/archive_entries.h"
#include "driver/package/gzip_stream.h"

#include "base/file_failure.h"

#include <cstring>
#include <fstream>
#include <vector>

namespace ZOQ::Compiler {

namespace fs = std::filesystem;

namespace {

constexpr size_t block = 512;
constexpr uint64_t octal11_limit = uint64_t(1) << 33; // 11 octal digits

// Writes `value` as `digits` octal digits followed by a zero byte.
void put_octal(char* field, uint64_t value, int digits) {
    for (int i = digits - 1; i >= 0; --i, value >>= 3) field[i] = char('0' + (value & 7));
    field[digits] = '\0';
}

// Splits an archive name that does not fit the 100-byte name field at its
// last "/" into prefix and name; false when no split fits.
bool split_name(const std::string& archive_name, bool is_directory, std::string& prefix, std::string& name) {
    prefix.clear();
    name = archive_name;
    if (archive_name.size() <= 100) return true;
    size_t search_from = archive_name.size() - (is_directory ? 2 : 1);
    size_t slash = archive_name.rfind('/', search_from);
    if (slash == std::string::npos || slash > 155 || archive_name.size() - slash - 1 > 100) return false;
    prefix = archive_name.substr(0, slash);
    name = archive_name.substr(slash + 1);
    return true;
}

bool fits_octal_fields(const ArchiveEntry& entry) {
    return entry.size < octal11_limit && (entry.mtime <= 0 || uint64_t(entry.mtime) < octal11_limit);
}

std::string header_block(const ArchiveEntry& entry, const std::string& prefix, const std::string& name,
                         bool executable) {
    std::string header(block, '\0');
    char* h = header.data();
    std::memcpy(h, name.data(), name.size());
    std::memcpy(h + 100, entry.is_directory || executable ? "0000755" : "0000644", 8);
    put_octal(h + 108, 0, 7);
    put_octal(h + 116, 0, 7);
    put_octal(h + 124, entry.is_directory ? 0 : entry.size, 11);
    put_octal(h + 136, entry.mtime > 0 ? uint64_t(entry.mtime) : 0, 11);
    std::memset(h + 148, ' ', 8);
    h[156] = entry.is_directory ? '5' : '0';
    std::memcpy(h + 257, "ustar", 6);
    std::memcpy(h + 263, "00", 2);
    std::memcpy(h + 345, prefix.data(), prefix.size());
    unsigned sum = 0;
    for (unsigned char c : header) sum += c;
    put_octal(h + 148, sum, 6);
    h[155] = ' ';
    return header;
}

} // namespace

Result<void> write_tar_gz_archive(const fs::path& source_folder, const fs::path& archive_path,
                                  const std::set<std::string>& executable_names) {
    std::vector<ArchiveEntry> entries;
    collect_archive_entries(source_folder, "", entries);
    std::ofstream file(archive_path, std::ios::binary | std::ios::trunc);
    if (!file) return fail(file_failure("unable to create", archive_path));
    GzipStream gzip(file);
    bool ok = true;
    for (ArchiveEntry entry : entries) {
        std::string archive_name = entry.is_directory ? entry.name + "/" : entry.name;
        std::string prefix, name;
        if (!split_name(archive_name, entry.is_directory, prefix, name))
            return fail("archive path too long: " + archive_name);
        if (!fits_octal_fields(entry)) return fail("archive member too large for the tar format: " + archive_name);
        // The content is read before its header, so the header's size is the
        // size of the bytes that follow it even when the file changed.
        std::string content;
        if (!entry.is_directory) {
            if (!read_whole_file(entry.source, content)) return fail(file_failure("unable to read", entry.source));
            entry.size = content.size();
            if (!fits_octal_fields(entry)) return fail("archive member too large for the tar format: " + archive_name);
        }
        ok = gzip.write(header_block(entry, prefix, name, executable_names.count(entry.name) > 0)) && ok;
        content.resize((content.size() + block - 1) / block * block, '\0');
        ok = gzip.write(content) && ok;
    }
    ok = gzip.write(std::string(2 * block, '\0')) && ok;
    ok = gzip.finish() && ok;
    file.flush();
    if (!ok || !file) return fail(file_failure("unable to write", archive_path));
    return {};
}

} // namespace ZOQ::Compiler
