#pragma once

#include <filesystem>
#include <string>

namespace ZOQ::Compiler {

// "<action> <path>: <the system's reason>", the reason taken from errno
// (left out when errno is 0), for failure messages of file steps.
std::string file_failure(const std::string& action, const std::filesystem::path& path);

// A std::filesystem error in the same words: "cannot create directories
// /a/b: Permission denied" in place of "filesystem error: cannot create
// directories: Permission denied [/a/b]".
std::string file_failure(const std::filesystem::filesystem_error& error);

} // namespace ZOQ::Compiler
