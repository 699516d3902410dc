#pragma once

#include "base/result.h"

#include "native/target_info.h"

#include <filesystem>
#include <string>
#include <vector>

namespace ZOQ::Compiler {

// An installed toolchain's compiler driver for one target.
struct TargetToolchain {
    std::filesystem::path driver; // "<toolchain>/bin/<triple>-clang++"
    std::string component_id;     // content identifier of the merged target component, or empty
};

std::filesystem::path executable_directory();

// The installed toolchain, installing the pack and merging a target
// component when needed.
Result<TargetToolchain> find_target_toolchain(const std::filesystem::path& tool_directory, const TargetInfo& target);

// The first regular file "<target name>.zoqtarget" in the target's library
// folder beside the tool, under the parent's "release", or in the parent.
std::filesystem::path find_target_component(const std::filesystem::path& tool_directory, const TargetInfo& target);

Result<void> target_toolchain_available(const TargetInfo& target);
Result<std::filesystem::path> target_runtime_directory(const TargetInfo& target);

// "-L<runtime folder>" and the lines of the runtime's "link.txt".
std::vector<std::string> runtime_link_arguments(const std::filesystem::path& driver, const TargetInfo& target);

} // namespace ZOQ::Compiler
