#pragma once

#include <string>

namespace ZOQ::Compiler {

class zoq_application;

// Builds the program of one script; returns true when the product exists.
// Script problems are printed as diagnostics, build failures as
// "Compilation error: " lines. output_location receives the product's path.
bool build_program(zoq_application& application, const std::string& script_path, std::string& output_location);

} // namespace ZOQ::Compiler
