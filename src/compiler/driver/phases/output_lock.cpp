#include "driver/phases/output_lock.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ZOQ::Compiler {

Result<int> lock_build_output(const std::filesystem::path& lock_file, const std::filesystem::path& output) {
    for (;;) {
        const int fd = ::open(lock_file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
        if (fd < 0) return fail("unable to create the lock file " + lock_file.string() + ": " + std::strerror(errno));
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            ::close(fd);
            if (error == EWOULDBLOCK)
                return fail("another build of " + output.string() + " is running; try again when it has finished");
            return fail("unable to lock " + lock_file.string() + ": " + std::strerror(error));
        }
        // The previous holder may have removed the file between our open and
        // lock: only the file that still carries the name counts.
        struct stat held {
        }, named{};
        if (::fstat(fd, &held) == 0 && ::stat(lock_file.c_str(), &named) == 0 && held.st_ino == named.st_ino &&
            held.st_dev == named.st_dev)
            return fd;
        ::close(fd);
    }
}

} // namespace ZOQ::Compiler
