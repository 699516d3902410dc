#pragma once

#include "base/result.h"

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace ZOQ::Compiler {

// A plugin's API header to copy below "api/" (name uses "/" separators).
struct PluginApiHeader {
    std::filesystem::path source;
    std::string name;
};

// content_hash over the SDK texts in order, each followed by one 0xFF byte.
const std::string& sdk_fingerprint();

// Makes "<cache root>/sdk-<key>" hold the SDK texts, the plugin headers and
// "api/zoq_plugins.hpp", completed once across processes, with a manifest of
// them; returns that folder. The first use in a process checks the files
// against the manifest, as the toolchain's are checked: a damaged folder is
// written anew (with what was built in it), with one line on standard error.
Result<std::filesystem::path> materialize_sdk(const std::filesystem::path& cache_root,
                                              const std::string& plugin_include_text,
                                              const std::vector<PluginApiHeader>& headers);

Result<void> write_sdk_file(const std::filesystem::path& path, const char* bytes, size_t size);

// True for the file names of the SDK's own "api/" texts.
bool is_sdk_header_name(const std::string& name);

} // namespace ZOQ::Compiler
