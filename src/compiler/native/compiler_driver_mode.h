#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ZOQ::Compiler {

// Runs the embedded C/C++ compiler driver on the arguments that followed
// "--cc". Returns the driver's exit code; when the driver cannot run, returns
// 1 with a message that begins "error: " and ends with a line feed.
int run_native_compiler_mode(const std::vector<std::string>& arguments, std::string& message);

// Checks the "compiler." settings of a build and keeps jobs and optimization
// for the native build; false with the message set on the first bad value.
bool validate_compiler_settings(uint32_t jobs, const std::string& optimization, int32_t memory_per_job,
                                uint32_t units, const std::string& priority, std::string& message);

extern uint32_t compiler_jobs_setting;
extern std::string compiler_optimization_setting;

} // namespace ZOQ::Compiler
