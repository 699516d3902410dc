#pragma once

// The Android build tools of the installed components, run as child processes.

#include "base/result.h"

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace ZOQ::Compiler::Android {

// The build-tools version folder holding aapt2 (a regular file) whose name
// sorts last byte by byte; empty when none does.
std::filesystem::path find_aapt2(const std::filesystem::path& sdk_folder);

struct ToolRun {
    bool succeeded = false; // exit code 0
    std::string output;     // standard output and error together
};

// Runs `program` with `arguments` (no shell) in `folder` (empty: this one),
// standard input from /dev/null, `environment` added to what it inherits.
// Fails only when the process cannot be started at all.
Result<ToolRun> run_tool(const std::string& program, const std::vector<std::string>& arguments,
                         const std::string& folder, const std::map<std::string, std::string>& environment);

} // namespace ZOQ::Compiler::Android
