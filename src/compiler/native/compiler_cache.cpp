/*
 * Chooses, checks and prunes the folder that holds the compiler's reusable results. Candidate
 * roots come from the environment, lose out when another user owns them, are walked for links and
 * odd file types, and are then probed by creating a file. Inspected roots and the final choice are
 * process-wide state behind mutexes, so later changes to the environment do not move a root once
 * chosen. Pruning is a separate pass that collects stale entries by name, owner process and age
 * before it removes them. Choosing a root reports failures through Result, while pruning ignores
 * file system errors and goes on.
 */
#include "native/compiler_cache.h"

#include "native/folder_use.h"
#include "native/sdk_materialization.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <regex>
#include <sys/stat.h>
#include <unistd.h>

namespace ZOQ::Compiler {

namespace fs = std::filesystem;

namespace {

// The first variable that is set wins, even if its folder does not exist: with TMPDIR=/missing and
// TMP=/var/tmp the result is /missing, and cache_root_candidates then drops it.
std::optional<fs::path> temporary_directory() {
    for (const char* name : {"TMPDIR", "TMP", "TEMP", "TEMPDIR"})
        if (const char* value = std::getenv(name)) return fs::path(value);
    return fs::path("/tmp");
}

// The per-user fallback: "$XDG_CACHE_HOME/zoq", else "$HOME/.cache/zoq"; its
// base must be an existing folder.
std::optional<fs::path> per_user_cache() {
    const char* xdg = std::getenv("XDG_CACHE_HOME");
    const char* home = std::getenv("HOME");
    fs::path base;
    // A relative value counts as unset, so XDG_CACHE_HOME=cache with HOME=/home/u gives
    // /home/u/.cache.
    if (xdg && *xdg == '/')
        base = xdg;
    else if (home && *home == '/')
        base = fs::path(home) / ".cache";
    else
        return std::nullopt;
    std::error_code error;
    // An XDG folder must exist itself, but for HOME only the home folder must, as .cache can be
    // created with the rest of the path.
    if (!fs::is_directory(xdg && *xdg == '/' ? base : base.parent_path(), error)) return std::nullopt;
    return base / "zoq";
}

// A path that lstat cannot read, such as one that does not exist yet, counts as not foreign, so a
// cache folder still to be created passes.
bool owned_by_other_user(const fs::path& path) {
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0 && info.st_uid != ::geteuid();
}

const char* link_error = "compiler cache paths must not contain symbolic links";

// Tests the path itself and then each parent. Missing components are not links, so a path still to
// be created passes.
Result<void> check_no_links_above(fs::path path) {
    while (!path.empty()) {
        std::error_code ignored;
        if (fs::is_symlink(fs::symlink_status(path, ignored))) return fail(link_error);
        const fs::path parent = path.parent_path();
        // The parent of "/" is "/" again, so without this test the loop would not end.
        if (parent == path) break;
        path = parent;
    }
    return {};
}

// One walk of a folder, opened as `folder`, and everything below it; false when
// an entry vanished under it. Entry types come from the listing: a status is
// read only where the file system does not give the type.
Result<bool> walk_cache_folder(int folder, std::error_code& error) {
    DIR* listing = ::fdopendir(folder);
    if (!listing) {
        // On success the stream owns the descriptor and closedir closes it; only on failure must
        // it be closed here.
        error.assign(errno, std::generic_category());
        ::close(folder);
        return false;
    }
    std::unique_ptr<DIR, int (*)(DIR*)> closer(listing, ::closedir);
    for (;;) {
        // readdir returns null both at the end and on an error. Only errno tells them apart, so it
        // must be zero before each call.
        errno = 0;
        const dirent* entry = ::readdir(listing);
        if (!entry) {
            if (errno != 0) error.assign(errno, std::generic_category());
            return !error;
        }
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..") continue;
        unsigned char type = entry->d_type;
        if (type == DT_UNKNOWN) {
            struct stat status;
            // AT_SYMLINK_NOFOLLOW makes a link show up as a link; otherwise its target's type
            // would be read and the link would pass.
            if (::fstatat(folder, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0) continue;
            // DT_FIFO stands for every remaining type here, which the checks below reject as
            // unexpected.
            type = S_ISLNK(status.st_mode)   ? DT_LNK
                   : S_ISDIR(status.st_mode) ? DT_DIR
                   : S_ISREG(status.st_mode) ? DT_REG
                                             : DT_FIFO;
        }
        if (type == DT_LNK) return fail(link_error);
        if (type == DT_REG) continue;
        if (type != DT_DIR) return fail("unexpected compiler cache entry");
        // Opening relative to the parent's descriptor with O_NOFOLLOW means that a folder replaced
        // by a link since it was listed makes the open fail instead of leading the walk elsewhere.
        const int child = ::openat(folder, entry->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (child < 0) {
            error.assign(errno, std::generic_category());
            return false;
        }
        const Result<bool> walked = walk_cache_folder(child, error);
        // Both kinds of stop pass up unchanged: a failed Result for a forbidden entry, and false
        // with error set for a system error.
        if (!walked || !*walked) return walked;
    }
}

Result<bool> walk_cache_tree(const fs::path& root, std::error_code& error) {
    const int folder = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) {
        error.assign(errno, std::generic_category());
        return false;
    }
    return walk_cache_folder(folder, error);
}

// Guards inspected_roots and is held through the whole inspection, so a second thread asking for
// the same root waits for the first walk instead of starting its own.
std::mutex inspection_mutex;
std::vector<fs::path> inspected_roots;

} // namespace

Result<fs::path> inspect_compiler_cache(const fs::path& path) {
    std::lock_guard lock(inspection_mutex);
    const fs::path root = fs::absolute(path).lexically_normal();
    if (std::find(inspected_roots.begin(), inspected_roots.end(), root) != inspected_roots.end()) return root;
    // Must come before create_directories, which would follow a link in the path and create
    // folders behind it.
    if (Result<void> unlinked = check_no_links_above(root); !unlinked) return fail(unlinked.error());
    try {
        fs::create_directories(root);
    } catch (const fs::filesystem_error& failure) {
        return fail(failure.what());
    }
    for (int walk = 0;; ++walk) {
        std::error_code error;
        const Result<bool> walked = walk_cache_tree(root, error);
        if (!walked) return fail(walked.error());
        if (*walked) break;
        // Another process may remove entries during the walk. That error alone restarts the walk
        // from the root, for at most nine walks (0 to 8); other errors fail at once.
        if (error != std::errc::no_such_file_or_directory || walk == 8)
            return fail(fs::filesystem_error("compiler cache inspection", root, error).what());
    }
    // Reached only after a full walk, so a failed inspection is repeated on the next call.
    inspected_roots.push_back(root);
    return root;
}

namespace {

bool writable(const fs::path& folder) {
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) return false;
    const fs::path probe = folder / ".write-test-0";
    // The unnamed stream is destroyed within the condition, so the probe file is closed again
    // before it is removed.
    if (!std::ofstream(probe, std::ios::binary | std::ios::trunc)) return false;
    fs::remove(probe, error);
    return true;
}

// The first candidate in which a file can be created.
Result<fs::path> probe_writable_cache_root(const std::vector<fs::path>& candidates) {
    for (const fs::path& candidate : candidates)
        if (writable(candidate)) return candidate;
    return fail(no_cache_root);
}

} // namespace

const char* const no_cache_root = "no writable directory is available for the ZOQ compiler cache ($TMPDIR/ZOQ/cache, "
                                  "else the per-user $XDG_CACHE_HOME/zoq or ~/.cache/zoq)";

// The per-user folder is a candidate only when the shared one cannot be
// used: it belongs to another user or cannot be written.
Result<std::vector<fs::path>> cache_root_candidates() {
    std::vector<fs::path> paths;
    const std::optional<fs::path> temp = temporary_directory();
    std::error_code error;
    if (temp && fs::is_directory(*temp, error)) paths.push_back(*temp / "ZOQ" / "cache");
    if (const std::optional<fs::path> own = per_user_cache()) paths.push_back(*own);
    std::vector<fs::path> candidates;
    for (const fs::path& path : paths) {
        // Ownership is tested before the inspection, which creates folders, and again after it,
        // since the paths may not have existed the first time.
        if (owned_by_other_user(path.parent_path()) || owned_by_other_user(path)) continue;
        const Result<fs::path> root = inspect_compiler_cache(path);
        // A failed inspection ends the search; it does not fall through to the next candidate.
        if (!root) return fail(root.error());
        if (owned_by_other_user(*root) || owned_by_other_user(root->parent_path())) continue;
        candidates.push_back(*root);
        // A root that cannot be written stays in the list but does not stop the loop, so the
        // per-user folder is added after it.
        if (writable(*root)) break;
    }
    return candidates;
}

Result<fs::path> compiler_cache_root() {
    static std::mutex mutex;
    static std::optional<Result<fs::path>> root;
    std::lock_guard lock(mutex);
    if (root) return *root;
    const Result<std::vector<fs::path>> candidates = cache_root_candidates();
    if (!candidates) // not kept: the next call inspects again
        return fail(candidates.error());
    // The kept value may be a failure: if no candidate is writable, that answer holds for the rest
    // of the process.
    root = probe_writable_cache_root(*candidates);
    return *root;
}

Result<fs::path> scripting_api_cache_name(const std::string& hash16) {
    const Result<fs::path> root = compiler_cache_root();
    if (!root) return root;
    return *root / ("scripting-api-" + sdk_fingerprint() + "-" + hash16 + ".txt");
}

namespace {

bool process_gone(const std::string& digits) {
    // strtoull reports overflow only through errno, so it is cleared first. The digits
    // 99999999999999999999999 give ERANGE and count as gone.
    errno = 0;
    const unsigned long long pid = std::strtoull(digits.c_str(), nullptr, 10);
    if (errno == ERANGE || pid > static_cast<unsigned long long>(INT32_MAX))
        return true; // no process can have such an id
    // Signal 0 only tests for existence. EPERM means that the process exists but may not be
    // signalled, so its folder stays.
    return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno != EPERM;
}

// An entry selected for removal; a guarded one stays while a process uses it.
struct StaleEntry {
    fs::path path;
    bool guarded = false;
};

void select_stale_precompiled(const fs::path& root, const fs::path& sdk, const std::string& toolchain_name,
                              std::vector<StaleEntry>& selected) {
    // Group 3 is the toolchain name. The console or window part does not capture, so the number is
    // the same with and without it.
    static const std::regex precompiled(
        "(zoq|monocypher)-(debug|release)-(?:(?:console|window)-)?(toolchain-[0-9a-f]{16})-[0-9a-f]{16}\\.(pch|o)");
    for (const fs::path& folder : {sdk / "api", sdk / "native" / "crypto"}) {
        std::error_code error;
        for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
            std::smatch match;
            const std::string name = it->path().filename().string();
            std::error_code status_error;
            // Files of another toolchain stay while a process of that toolchain runs.
            if (it->symlink_status(status_error).type() == fs::file_type::regular &&
                std::regex_match(name, match, precompiled) && match[3].str() != toolchain_name &&
                !folder_in_use(root / match[3].str()))
                selected.push_back({it->path()});
        }
    }
}

// Keeps the `kept` most recently used entries of a folder: files with the
// marker extension, whose time a use renews, with their side files.
void select_old_entries(const fs::path& folder, const char* marker, size_t kept,
                        std::initializer_list<const char*> extensions, std::vector<StaleEntry>& selected) {
    std::vector<std::pair<fs::file_time_type, fs::path>> entries;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        std::error_code status_error;
        // Only marker files count towards the limit, and side files are selected only through
        // their marker.
        if (it->path().extension() != marker || it->symlink_status(status_error).type() != fs::file_type::regular)
            continue;
        const fs::file_time_type time = fs::last_write_time(it->path(), status_error);
        if (!status_error) entries.emplace_back(time, it->path());
    }
    if (entries.size() <= kept) return;
    std::sort(entries.begin(), entries.end());
    // Sorted oldest first: with 258 entries and 256 kept, the condition holds for 0 and 1 only.
    // Side files are named without a check that they exist, as removing a missing path is no
    // error.
    for (size_t i = 0; i + kept < entries.size(); i++)
        for (const char* extension : extensions)
            selected.push_back({fs::path(entries[i].second).replace_extension(extension)});
}

// The scan only collects; removal waits until the listing is finished, so nothing is deleted from
// a folder while it is being iterated.
void prune_now(const fs::path& root, const std::string& fingerprint, const fs::path& toolchain) {
    static const std::regex scripting("scripting-api-[0-9a-f]{16}-[0-9a-f]{16}\\.txt");
    static const std::regex build("(?:build|bundle)-([0-9]+)-[0-9]+"); // work folders of one process
    static const std::regex toolchain_dir("toolchain-[0-9a-f]{16}");
    static const std::regex sdk("sdk-[0-9a-f]{16}(-[0-9a-f]{16})?");
    // An empty name turns off both toolchain rules below, so toolchain folders and precompiled
    // files then stay.
    const std::string toolchain_name = toolchain.empty() ? "" : toolchain.filename().string();
    std::vector<StaleEntry> entries;
    std::vector<fs::path> files;
    std::error_code error;
    for (fs::directory_iterator it(root, error), end; !error && it != end; it.increment(error)) {
        std::error_code status_error;
        const fs::file_type type = it->symlink_status(status_error).type();
        const std::string name = it->path().filename().string();
        std::smatch match;
        if (type == fs::file_type::regular) {
            if (std::regex_match(name, scripting) && !name.starts_with("scripting-api-" + fingerprint + "-"))
                files.push_back(it->path());
        } else if (type != fs::file_type::directory) {
            continue;
        } else if (std::regex_match(name, match, build)) {
            if (process_gone(match[1].str())) entries.push_back({it->path()});
        } else if (std::regex_match(name, toolchain_dir)) {
            if (!toolchain_name.empty() && name != toolchain_name) entries.push_back({it->path(), true});
        } else if (std::regex_match(name, sdk)) {
            // A prefix test, so the current SDK matches with or without the second group of
            // digits. Other SDK folders are selected whole, and nothing inside them is looked at.
            if (!name.starts_with("sdk-" + fingerprint)) {
                entries.push_back({it->path(), true});
                continue;
            }
            if (!toolchain_name.empty()) select_stale_precompiled(root, it->path(), toolchain_name, entries);
            select_old_entries(it->path() / "program-objects", ".o", kept_program_objects,
                               {".o", ".functions", ".inputs"}, entries);
            select_old_entries(it->path() / "program-parts", ".o", kept_part_objects, {".o"}, entries);
            select_old_entries(it->path() / "program-parts" / "units", ".unit", kept_unit_records, {".unit", ".parts"},
                               entries);
            select_old_entries(it->path() / "program-links", ".link", kept_program_links, {".link", ".bin"}, entries);
            select_old_entries(it->path() / "program-headers", ".sum", kept_program_headers,
                               {".sum", ".pch", ".hpp", ".start.hpp"}, entries);
        }
    }
    select_old_entries(root / "program-texts", ".txt", kept_program_texts, {".txt", ".link"}, entries);
    for (const StaleEntry& entry : entries) {
        if (entry.guarded)
            remove_folder_unless_in_use(entry.path);
        else
            fs::remove_all(entry.path, error);
    }
    for (const fs::path& path : files) fs::remove(path, error);
}

} // namespace

void prune_compiler_cache(const fs::path& root, const std::string& sdk_fingerprint, const fs::path& toolchain) {
    // Later calls do nothing even if their arguments differ. Should prune_now throw, the flag
    // stays unset and the next call tries again.
    static std::once_flag pruned;
    std::call_once(pruned, prune_now, root, sdk_fingerprint, toolchain);
}

} // namespace ZOQ::Compiler
