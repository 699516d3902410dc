#include "driver/package/archive_entries.h"

#include "base/file_contents.h"

#include <algorithm>
#include <chrono>

namespace ZOQ::Compiler {

namespace fs = std::filesystem;

static int64_t modification_time(const fs::directory_entry& entry) {
    std::error_code error;
    auto written = entry.last_write_time(error);
    if (error) return 0;
    auto system = std::chrono::file_clock::to_sys(written);
    return std::chrono::duration_cast<std::chrono::seconds>(system.time_since_epoch()).count();
}

void collect_archive_entries(const fs::path& folder, const std::string& prefix, std::vector<ArchiveEntry>& entries) {
    std::vector<fs::directory_entry> children(fs::directory_iterator(folder), fs::directory_iterator{});
    std::sort(children.begin(), children.end(),
              [](const auto& a, const auto& b) { return a.path().filename().native() < b.path().filename().native(); });
    for (const auto& child : children) {
        if (child.is_symlink()) continue;
        ArchiveEntry entry;
        entry.source = child.path();
        entry.name = prefix + child.path().filename().string();
        entry.is_directory = child.is_directory();
        entry.mtime = modification_time(child);
        entry.size = entry.is_directory ? 0 : child.file_size();
        entries.push_back(entry);
        if (entry.is_directory) collect_archive_entries(child.path(), entry.name + "/", entries);
    }
}

bool read_whole_file(const fs::path& path, std::string& content) {
    Result<std::string> read = read_file_contents(path, "unable to read");
    if (!read) return false;
    content = std::move(*read);
    return true;
}

} // namespace ZOQ::Compiler
