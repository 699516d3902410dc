#pragma once

#include <filesystem>
#include <string>

#include "backend/program_declarations.h"

namespace ZOQ::Compiler {

// One line per lowered expression tree.
std::string dump_expression(const IrExpression& expression);

// The script's function and global records of the index (engine records left
// out) and the declaration tree, indented.
std::string dump_lowering(const DeclarationIndex& index, const CompilationModel& model,
                          const std::vector<ProgramDeclaration>& tree);

// Preprocesses, parses and analyses a script, builds its index and runs the
// declaration passes; dumps the diagnostics, then the records. File names
// are written without their folders.
std::string dump_script_lowering(const std::filesystem::path& script);

} // namespace ZOQ::Compiler
