#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace ZOQ::Compiler {

struct CompilationModel;

// The records of a model after the engine API (namespaces, types, functions
// and globals of plugins and of the script, with their C++ names), the
// expression results, then the diagnostics.
std::string dump_declarations(const CompilationModel& model);

// Preprocesses, lexes and parses a script, analyses it over the plugin
// interface headers (each plugin named after its file) and dumps the front
// end's diagnostics and then the model. Files are named without their
// folders. `had_errors`, when given, tells whether an error was among the
// diagnostics.
std::string dump_script_declarations(const std::filesystem::path& script,
                                     const std::vector<std::filesystem::path>& plugin_headers = {},
                                     bool* had_errors = nullptr);

} // namespace ZOQ::Compiler
