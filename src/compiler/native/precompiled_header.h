#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace ZOQ::Compiler {

// "debug" or "release", "-console-" or "-window-", the toolchain folder's name,
// "-" and the hash of the driver path and the arguments.
std::string precompiled_header_key(const std::string& driver, const std::vector<std::string>& arguments, bool debug,
                                   bool console);

// Makes sure the SDK folder holds the precompiled "api/zoq.hpp" and the
// cryptography object for this configuration, building what is missing once
// across processes. Returns the object's path (empty when it could not be
// built) and sets header to the precompiled header's path (empty when there
// is none). Compiler diagnostics of these builds are dropped.
std::filesystem::path build_precompiled_header(const std::string& driver, const std::filesystem::path& sdk_root,
                                               const std::vector<std::string>& arguments, bool debug, bool console,
                                               std::filesystem::path& header);

} // namespace ZOQ::Compiler
