#pragma once

#include <filesystem>
#include <string>

namespace ZOQ::Compiler {

struct CompilationModel;

// The script's own records of a model (engine records left out), one per
// line with their C++ names, then the diagnostics.
std::string dump_declarations(const CompilationModel& model);

// Preprocesses, lexes and parses a script, runs the declaration stage and
// dumps the front end's diagnostics and then the model. Files are named
// without their folders. `had_errors`, when given, tells whether an error was
// among the diagnostics.
std::string dump_script_declarations(const std::filesystem::path& script, bool* had_errors = nullptr);

} // namespace ZOQ::Compiler
