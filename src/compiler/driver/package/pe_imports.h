#pragma once

#include "base/result.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace ZOQ::Compiler {

// Names of the libraries a PE file imports, as stored, in descriptor order;
// a malformed file fails with "<message>: <path>".
Result<std::vector<std::string>> read_pe_imports(const std::filesystem::path& path);

// Copies into "<staging>/lib" every library that `executable` imports,
// directly or through other copied libraries, that `libraries` (lower-case
// file name -> path) holds; `done` keeps the names handled in this build.
// File system errors raise std::filesystem::filesystem_error.
Result<void> bundle_imported_libraries(const std::filesystem::path& executable,
                                       const std::map<std::string, std::filesystem::path>& libraries,
                                       std::set<std::string>& done, const std::filesystem::path& staging_folder);

} // namespace ZOQ::Compiler
