#include "native/toolchain_manifest.h"

#include "native/content_hash.h"
#include "native/thread_budget.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <fcntl.h>
#include <fstream>
#include <mutex>
#include <set>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <unordered_map>

namespace ZOQ::Compiler {

namespace fs = std::filesystem;

namespace {

int64_t modified_ns(const struct stat& status) {
    return int64_t(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec;
}

std::string manifest_text(const std::vector<ManifestEntry>& entries) {
    std::string text;
    for (const ManifestEntry& entry : entries)
        text += entry.hash + ' ' + std::to_string(entry.size) + ' ' + std::to_string(entry.modified) + ' ' +
                entry.path + '\n';
    return text;
}

template <typename Number>
bool read_number(std::string_view& line, Number& value) {
    const auto [end, error] = std::from_chars(line.data(), line.data() + line.size(), value);
    if (error != std::errc() || end == line.data() + line.size() || *end != ' ') return false;
    line.remove_prefix(static_cast<size_t>(end - line.data()) + 1);
    return true;
}

// Entries in first-seen order, later lines of a path replacing earlier ones;
// nothing when the manifest is missing or malformed.
std::optional<std::vector<ManifestEntry>> read_manifest(const fs::path& folder) {
    std::ifstream in(folder / toolchain_manifest_name, std::ios::binary);
    if (!in) return std::nullopt;
    std::string text;
    in.seekg(0, std::ios::end);
    text.resize(static_cast<size_t>(std::max<std::streamoff>(in.tellg(), 0)));
    in.seekg(0);
    if (!in.read(text.data(), static_cast<std::streamsize>(text.size()))) return std::nullopt;
    const size_t lines = static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
    std::vector<ManifestEntry> entries;
    entries.reserve(lines);
    std::unordered_map<std::string_view, size_t> positions(lines);
    for (size_t at = 0; at < text.size();) {
        const size_t end = text.find('\n', at);
        if (end == std::string::npos) return std::nullopt;
        std::string_view line(text.data() + at, end - at);
        at = end + 1;
        ManifestEntry entry;
        if (line.size() < 17 || line[16] != ' ') return std::nullopt;
        entry.hash = std::string(line.substr(0, 16));
        line.remove_prefix(17);
        if (!read_number(line, entry.size) || !read_number(line, entry.modified) || line.empty()) return std::nullopt;
        entry.path = std::string(line);
        const auto [position, added] = positions.emplace(line, entries.size());
        if (added)
            entries.push_back(std::move(entry));
        else
            entries[position->second] = std::move(entry);
    }
    return entries;
}

std::optional<std::string> file_hash(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    ContentHash hash;
    std::vector<char> buffer(1 << 16);
    while (in.read(buffer.data(), static_cast<std::streamsize>(buffer.size())) || in.gcount() > 0)
        hash.add(buffer.data(), static_cast<size_t>(in.gcount()));
    return hash.text();
}

} // namespace

Result<ManifestEntry> describe_installed_file(const fs::path& folder, const std::string& path, std::string hash) {
    struct stat status;
    if (::stat((folder / path).c_str(), &status) != 0)
        return fail("unable to read the status of " + (folder / path).string());
    return ManifestEntry{path, uint64_t(status.st_size), modified_ns(status), std::move(hash)};
}

Result<void> write_toolchain_manifest(const fs::path& folder, const std::vector<ManifestEntry>& entries) {
    const fs::path manifest = folder / toolchain_manifest_name;
    const fs::path temporary = manifest.string() + ".new" + std::to_string(::getpid());
    std::ofstream(temporary, std::ios::binary | std::ios::trunc) << manifest_text(entries);
    std::error_code error;
    fs::rename(temporary, manifest, error);
    if (error) {
        fs::remove(temporary, error);
        return fail("unable to write " + manifest.string());
    }
    return {};
}

Result<void> append_toolchain_manifest(const fs::path& folder, const std::vector<ManifestEntry>& entries) {
    const fs::path manifest = folder / toolchain_manifest_name;
    const std::string text = manifest_text(entries);
    const int file = ::open(manifest.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (file < 0 && errno == ENOENT) return {}; // an installation without a manifest is not checked against one
    const bool written = file >= 0 && ::write(file, text.data(), text.size()) == ssize_t(text.size());
    if (file >= 0) ::close(file);
    if (!written) return fail("unable to write " + manifest.string());
    return {};
}

namespace {

enum class FileState { same, retimed, damaged };

FileState check_file(int directory, const fs::path& folder, ManifestEntry& entry) {
    struct stat status;
    if (::fstatat(directory, entry.path.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(status.st_mode) ||
        uint64_t(status.st_size) != entry.size)
        return FileState::damaged;
    if (modified_ns(status) == entry.modified) return FileState::same;
    if (file_hash(folder / entry.path) != entry.hash) return FileState::damaged;
    entry.modified = modified_ns(status);
    return FileState::retimed;
}

} // namespace

std::optional<std::string> find_damaged_file(const fs::path& folder) {
    std::optional<std::vector<ManifestEntry>> entries = read_manifest(folder);
    if (!entries) return std::string(toolchain_manifest_name);
    const int directory = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directory < 0) return std::string(".");
    // A status query costs microseconds and an installation has thousands of
    // files: a few threads share them.
    const size_t count = entries->size();
    const ThreadShares helper_shares(3);
    const size_t threads = helper_shares.count() + 1;
    std::atomic<size_t> first_damaged{count};
    std::atomic<bool> retimed{false};
    auto check_share = [&](size_t share) {
        for (size_t at = share; at < count && first_damaged.load(std::memory_order_relaxed) == count; at += threads) {
            const FileState state = check_file(directory, folder, (*entries)[at]);
            if (state == FileState::retimed) retimed = true;
            for (size_t seen = first_damaged; state == FileState::damaged && at < seen;)
                first_damaged.compare_exchange_weak(seen, at);
        }
    };
    std::vector<std::thread> helpers;
    for (size_t share = 1; share < threads; ++share) helpers.emplace_back(check_share, share);
    check_share(0);
    for (std::thread& helper : helpers) helper.join();
    ::close(directory);
    if (first_damaged < count) return (*entries)[first_damaged].path;
    if (retimed) (void)write_toolchain_manifest(folder, *entries); // else the next check hashes again
    return std::nullopt;
}

std::optional<std::string> damage_of(const fs::path& folder) {
    static std::mutex guard;
    static std::set<fs::path> intact;
    const std::lock_guard<std::mutex> lock(guard);
    if (intact.count(folder)) return std::nullopt;
    std::optional<std::string> damaged = find_damaged_file(folder);
    if (!damaged) intact.insert(folder);
    return damaged;
}

std::string damage_text(const std::string& damaged_file) {
    return damaged_file == toolchain_manifest_name ? "its manifest is missing" : damaged_file + " changed";
}

} // namespace ZOQ::Compiler
