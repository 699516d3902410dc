#include "native/named_mutex.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <system_error>
#include <unistd.h>

namespace ZOQ::Compiler {

NamedMutex::NamedMutex(const std::filesystem::path& directory, const std::string& name) {
    std::filesystem::create_directories(directory);
    const std::filesystem::path file = directory / ("." + name + ".lock");
    fd_ = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd_ < 0)
        throw std::system_error(errno, std::generic_category(), "unable to open the lock " + file.string());
    while (::flock(fd_, LOCK_EX) != 0) {
        if (errno == EINTR)
            continue;
        const int error = errno;
        ::close(fd_);
        throw std::system_error(error, std::generic_category(), "unable to lock " + file.string());
    }
}

NamedMutex::~NamedMutex() {
    ::flock(fd_, LOCK_UN);
    ::close(fd_);
}

} // namespace ZOQ::Compiler
