#pragma once

#include <string>
#include <vector>

#include "base/diagnostic.h"
#include "frontend/ast.h"

namespace ZOQ::Compiler {

// The program as indented text, one node per line with its position and
// fields, children below their parent.
std::string dump_program(const StatementList& program);

// One line per diagnostic: "line:column: message", with the section appended.
std::string dump_diagnostics(const std::vector<Diagnostic>& diagnostics);

} // namespace ZOQ::Compiler
