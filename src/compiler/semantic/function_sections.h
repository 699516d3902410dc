#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "frontend/ast_node.h"

namespace ZOQ::Compiler {

class FuncDeclStmt;
struct CompilationModel;

// Gives the diagnostics from `first` on that carry no section the function's
// "Compiling" section; nothing when its definition signature is empty.
void label_new_diagnostics(CompilationModel& model, size_t first, const FuncDeclStmt& function);

// The function with a body in `file` whose body spans `line`, searched
// through namespaces and classes: of several, the one starting last (the
// last met of equal starts). Null when none.
const FuncDeclStmt* find_enclosing_function(const StatementList& statements, const std::string& file, int32_t line);

} // namespace ZOQ::Compiler
