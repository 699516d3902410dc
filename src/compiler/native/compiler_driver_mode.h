#pragma once

#include <string>
#include <vector>

namespace ZOQ::Compiler {

// Runs the embedded C/C++ compiler driver on the arguments that followed
// "--cc". Returns the driver's exit code; when the driver cannot run, returns
// 1 with a message that begins "error: " and ends with a line feed.
int run_native_compiler_mode(const std::vector<std::string>& arguments, std::string& message);

} // namespace ZOQ::Compiler
