/*
 * Takes an exclusive flock on a hidden lock file, creating its directory first. Failures come back
 * as results; on success the descriptor passes to the returned object, whose destructor unlocks
 * and closes it.
 */
#include "native/named_mutex.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <system_error>
#include <unistd.h>

namespace ZOQ::Compiler {

namespace {

std::string system_failure(const std::string& what, int error) {
    return what + ": " + std::generic_category().message(error);
}

} // namespace

Result<NamedMutex> NamedMutex::acquire(const std::filesystem::path& directory, const std::string& name) {
    try {
        std::filesystem::create_directories(directory);
    } catch (const std::filesystem::filesystem_error& failure) {
        return fail(failure.what());
    }
    const std::filesystem::path file = directory / ("." + name + ".lock");
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return fail(system_failure("unable to open the lock " + file.string(), errno));
    while (::flock(fd, LOCK_EX) != 0) {
        // A signal may end the wait early; that is no failure, so it starts again.
        if (errno == EINTR) continue;
        // Saved first, since close may overwrite errno.
        const int error = errno;
        ::close(fd);
        return fail(system_failure("unable to lock " + file.string(), error));
    }
    return NamedMutex(fd);
}

NamedMutex::~NamedMutex() {
    // A moved-from object holds -1 and has nothing to release.
    if (fd_ < 0) return;
    ::flock(fd_, LOCK_UN);
    ::close(fd_);
}

} // namespace ZOQ::Compiler
