#pragma once

#include <filesystem>
#include <string>

namespace ZOQ::Compiler {

// An inter-process mutex named within one directory (the compiler cache).
// It is a lock on the file "<directory>/.<name>.lock"; the system drops the
// lock when its process ends, so a killed holder never blocks the others.
// Construction waits for the lock; failures raise std::system_error.
class NamedMutex {
public:
    NamedMutex(const std::filesystem::path& directory, const std::string& name);
    ~NamedMutex();
    NamedMutex(const NamedMutex&) = delete;
    NamedMutex& operator=(const NamedMutex&) = delete;

private:
    int fd_ = -1;
};

} // namespace ZOQ::Compiler
