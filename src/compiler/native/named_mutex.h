#pragma once

#include "base/result.h"

#include <filesystem>
#include <string>

namespace ZOQ::Compiler {

// An inter-process mutex named within one directory (the compiler cache).
// It is a lock on the file "<directory>/.<name>.lock"; the system drops the
// lock when its process ends, so a killed holder never blocks the others.
class NamedMutex {
public:
    // Waits for the lock.
    static Result<NamedMutex> acquire(const std::filesystem::path& directory, const std::string& name);
    NamedMutex(NamedMutex&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    NamedMutex& operator=(NamedMutex&&) = delete;
    ~NamedMutex();

private:
    explicit NamedMutex(int fd) : fd_(fd) {}
    int fd_ = -1;
};

} // namespace ZOQ::Compiler
