#pragma once

#include "base/result.h"
#include "native/native_build_input.h"
#include "native/target_info.h"

#include <string>
#include <vector>

namespace ZOQ::Compiler::Linker {

// Bounds the threads the build starts by the settings' jobs and sets their priority.
void set_build_threads(const NativeBuildSettings& settings);

// Compiles the generated program in process and links it into output (for
// Android, a shared library). Returns the compiler's diagnostics; a failure
// holds them with the reason. `linked`, when given, receives the record of
// the link. The build's sources take the texts of `input`: a caller that
// reads them afterwards passes a copy.
Result<std::string> CompileProgram(GeneratedProgram input, const std::string& output, bool debug, bool console,
                                   const std::vector<std::string>& plugins, const TargetInfo& target,
                                   const NativeBuildSettings& settings, LinkedProgramRecord* linked = nullptr);

// Puts the cached link of a record into output when the configuration is
// the recorded one and the cache still holds its objects and link; false
// when the program has to be compiled.
bool ReuseLinkedProgram(const LinkedProgramRecord& record, const std::vector<std::string>& lib_cpp,
                        const std::string& output, bool debug, bool console, const std::vector<std::string>& plugins,
                        const TargetInfo& target, const NativeBuildSettings& settings);

// Check mode: compiles a copy of the input for errors only (nothing is
// linked); returns, or fails with, the compiler's raw diagnostics.
Result<std::string> select_cache_directory(const GeneratedProgram& input, bool console,
                                           const std::vector<std::string>& plugins, const TargetInfo& target,
                                           const NativeBuildSettings& settings);

} // namespace ZOQ::Compiler::Linker
