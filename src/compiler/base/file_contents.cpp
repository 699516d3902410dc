/*
 * Reads a file through plain system calls and turns a failure into a message built from errno. The
 * helper leaves the reason in errno, which therefore has to survive until file_failure reads it.
 */
#include "base/file_contents.h"

#include "base/file_failure.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ZOQ::Compiler {

namespace {

// Reads `fd` to its end into `content`; false with errno set on a failure.
bool read_all(int fd, std::string& content) {
    struct stat status {};
    if (::fstat(fd, &status) != 0) return false;
    if (S_ISDIR(status.st_mode)) {
        errno = EISDIR;
        return false;
    }
    // The size is only a hint to save reallocations; the loop reads until read returns 0, so a
    // file that grew is still read to its end.
    if (S_ISREG(status.st_mode)) content.reserve(size_t(status.st_size));
    char buffer[1 << 16];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0) return true;
        // A signal interrupted the read before any data came; try again.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        content.append(buffer, size_t(n));
    }
}

} // namespace

Result<std::string> read_file_contents(const std::filesystem::path& path, const std::string& action) {
    errno = 0;
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return fail(file_failure(action, path));
    std::string content;
    bool read = read_all(fd, content);
    // close may overwrite errno, so the reason of a failed read is kept across it.
    const int number = errno;
    ::close(fd);
    errno = number;
    if (!read) return fail(file_failure(action, path));
    return content;
}

} // namespace ZOQ::Compiler
