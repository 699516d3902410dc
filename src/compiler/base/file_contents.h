#pragma once

#include "base/result.h"

#include <filesystem>
#include <string>

namespace ZOQ::Compiler {

// The whole content of a regular file. A failure reads "<action> <path>:
// <the system's reason>", so a folder in place of the file gives "... Is a
// directory".
Result<std::string> read_file_contents(const std::filesystem::path& path, const std::string& action);

} // namespace ZOQ::Compiler
