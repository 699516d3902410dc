#pragma once

#include "base/result.h"

#include <filesystem>
#include <string>

namespace ZOQ::Compiler {

// Where a build's product goes.
struct OutputLayout {
    std::filesystem::path absolute_script;
    std::string base_name;
    std::filesystem::path output_parent;
    std::filesystem::path output_folder; // parent/base, or parent/base_build
    bool script_distinct = true;         // parent/base is not the script itself
};

// `output_basename` is the value of build.output_basename ("$platform" is
// replaced by `platform_word`; relative paths are taken from the script's folder).
// A value without a file name part ("/", "..", "dir/") is refused.
Result<OutputLayout> compute_output_layout(const std::string& script_path, const std::string& output_basename,
                                   const std::string& platform_word);

// Staging folder for bundle modes other than 2 (which stages in the cache).
std::filesystem::path staging_folder_for_mode(const OutputLayout& layout, int bundle_mode);

// True when the program written as `executable` would replace the script.
bool executable_replaces_script(const OutputLayout& layout, const std::filesystem::path& executable);

} // namespace ZOQ::Compiler
