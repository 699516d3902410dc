#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace ZOQ::Compiler {

// Names of the libraries a PE file imports, as stored, in descriptor order.
// Throws std::runtime_error ("<message>: <path>") on a malformed file.
std::vector<std::string> read_pe_imports(const std::filesystem::path& path);

// Reads the little-endian value at `offset`; throws when it lies outside.
uint32_t read_u32_checked(const std::string& image, uint64_t offset);

// Copies into "<staging>/lib" every library that `executable` imports,
// directly or through other copied libraries, that `libraries` (lower-case
// file name -> path) holds; `done` keeps the names handled in this build.
void bundle_imported_libraries(const std::filesystem::path& executable,
                               const std::map<std::string, std::filesystem::path>& libraries,
                               std::set<std::string>& done, const std::filesystem::path& staging_folder);

} // namespace ZOQ::Compiler
