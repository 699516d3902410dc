#pragma once

#include "native/native_build_input.h"
#include "native/target_info.h"

#include <string>
#include <vector>

namespace ZOQ::Compiler::Linker {

// Compiles the generated program in process and links it into output (for
// Android, a shared library). Failures and the compiler's diagnostics go to
// error when given, else to the standard error stream. True when the output
// was produced.
bool CompileProgram(const GeneratedProgram& input, const std::string& output, bool debug, std::string* error,
                    bool console, const std::vector<std::string>& plugins, const TargetInfo& target);

// Check mode: compiles a copy of the input for errors only (nothing is
// linked) and returns the compiler's raw diagnostics in error.
bool select_cache_directory(const GeneratedProgram& input, std::string& error, bool console,
                            const std::vector<std::string>& plugins, const TargetInfo& target);

} // namespace ZOQ::Compiler::Linker
