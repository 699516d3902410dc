/*
 * Makes a uniquely named directory under the system's temporary path when constructed and deletes
 * the whole tree when destroyed, so paths from it are good only during the object's lifetime.
 */
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/test_files.h"

namespace ZOQ::Compiler {

// A fresh directory for one test, removed with everything in it afterwards.
class ScratchDirectory {
public:
    ScratchDirectory() {
        std::string pattern = (std::filesystem::temp_directory_path() / "zoq-test-XXXXXX").string();
        path_ = ::mkdtemp(pattern.data());
        // Resolves symbolic links in the temporary path, so it compares equal to other canonical
        // paths.
        path_ = std::filesystem::canonical(path_);
    }
    ~ScratchDirectory() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

} // namespace ZOQ::Compiler
