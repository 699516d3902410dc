/*
 * Keeps track of folders in use through flock locks on the folders themselves: a user holds a
 * shared lock until its process ends, and the check and the removal try for an exclusive one
 * without waiting.
 */
#include "native/folder_use.h"

#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <set>
#include <sys/file.h>
#include <unistd.h>

namespace ZOQ::Compiler {

namespace fs = std::filesystem;

namespace {

int open_folder(const fs::path& folder) { return ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); }

int lock(int fd, int operation) {
    int result;
    while ((result = ::flock(fd, operation)) != 0 && errno == EINTR) {}
    return result;
}

} // namespace

void mark_folder_in_use(const fs::path& folder) {
    static std::mutex mutex;
    static std::set<fs::path> marked;
    std::lock_guard guard(mutex);
    if (marked.contains(folder)) return;
    const int fd = open_folder(folder);
    if (fd < 0) return;
    if (lock(fd, LOCK_SH) != 0) {
        ::close(fd);
        return;
    }
    marked.insert(folder); // the descriptor stays open for the life of the process
}

bool folder_in_use(const fs::path& folder) {
    const int fd = open_folder(folder);
    if (fd < 0) return false;
    // flock ties a lock to the open descriptor, so this try also fails against a mark made by this
    // same process.
    const bool used = lock(fd, LOCK_EX | LOCK_NB) != 0;
    ::close(fd);
    return used;
}

bool remove_folder_unless_in_use(const fs::path& folder) {
    const int fd = open_folder(folder);
    if (fd >= 0 && lock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    std::error_code ignored;
    // The exclusive lock is held until the removal is over, so a mark asked for meanwhile waits.
    fs::remove_all(folder, ignored);
    if (fd >= 0) ::close(fd);
    return true;
}

} // namespace ZOQ::Compiler
