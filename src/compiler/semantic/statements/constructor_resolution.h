#pragma once

#include <string>

namespace ZOQ::Compiler {

class VarDeclStmt;
struct CompilationModel;

// Puts the named constructor arguments of a declaration in their places: an array's, or a class's
// where its constructor takes the arguments in order with defaults after them. Reports the others.
void place_named_arguments(VarDeclStmt& declaration, const std::string& scope, CompilationModel& model,
                           const std::string& fallback_file);

// Picks the constructor that builds a declared class value from its
// constructor arguments (none: the default constructor) and leaves one
// wrapper text per argument in `argument_texts`; reports when none fits.
// `fallback_file` names the file when the declaration has none.
void resolve_call(VarDeclStmt& declaration, const std::string& scope, CompilationModel& model,
                  const std::string& fallback_file);

} // namespace ZOQ::Compiler
