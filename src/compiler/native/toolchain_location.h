#pragma once

#include "native/target_info.h"

#include <filesystem>
#include <string>
#include <vector>

namespace ZOQ::Compiler {

// Why the last toolchain lookup failed (main thread only).
extern std::string toolchain_failure_reason;
// The content identifier of the target component file merged last.
extern std::string target_component_id;

std::filesystem::path executable_directory();

// "<toolchain>/bin/<triple>-clang++" of the installed toolchain, installing the
// pack and merging a target component when needed; empty with the reason set.
std::filesystem::path find_target_toolchain(const std::filesystem::path& tool_directory, const TargetInfo& target);

// The first regular file "<target name>.zoqtarget" in the target's library
// folder beside the tool, under the parent's "release", or in the parent.
std::filesystem::path find_target_component(const std::filesystem::path& tool_directory, const TargetInfo& target);

bool target_toolchain_available(const TargetInfo& target, std::string& message);
std::filesystem::path target_runtime_directory(const TargetInfo& target, std::string& message);

// "-L<runtime folder>" and the lines of the runtime's "link.txt".
std::vector<std::string> runtime_link_arguments(const std::filesystem::path& driver, const TargetInfo& target);

} // namespace ZOQ::Compiler
