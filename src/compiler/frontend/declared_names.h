#pragma once

#include <set>
#include <string>

#include "frontend/ast_node.h"

namespace ZOQ::Compiler {

// Every name the program declares: namespaces, types, enum values, functions,
// parameters, fields, globals and the locals of statement bodies.
std::set<std::string> declared_names(const StatementList& program);

} // namespace ZOQ::Compiler
