#pragma once

#include "base/result.h"
#include "native/native_build_input.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ZOQ::Compiler {

// Runs the embedded C/C++ compiler driver on the arguments that followed
// "--cc". Returns the driver's exit code; when the driver cannot run, returns
// 1 with a message that begins "error: " and ends with a line feed.
int run_native_compiler_mode(const std::vector<std::string>& arguments, std::string& message);

// Checks the "compiler." settings of a build and returns what the native
// build uses of them; the failure names the first bad value.
Result<NativeBuildSettings> validate_compiler_settings(uint32_t jobs, const std::string& optimization,
                                                       int32_t memory_per_job, uint32_t units,
                                                       const std::string& priority);

} // namespace ZOQ::Compiler
