#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "backend/host_declarations.h"

namespace ZOQ::Compiler {

// Moves the runtime scripting API's functions (top level, named "__zoq_api_...")
// behind the program's own, each group in its order; returns the number of
// program functions, the index of the first API function.
size_t place_api_functions_last(std::vector<PathRecord<IrFunction>>& functions);

struct GlobalDefinition {
    std::string path; // script namespace path
    IrStatement* variable = nullptr;
};

// Appends the globals of `nodes`, namespaces depth-first; the path joins the
// script names by "::".
void collect_namespace_globals(const std::vector<ProgramDeclaration>& nodes, const std::string& path,
                               std::vector<GlobalDefinition>& out);

// The globals of the tree (namespaces depth-first) in initialisation order;
// globals of equal order keep their tree order.
std::vector<GlobalDefinition> globals_in_initialization_order(const std::vector<ProgramDeclaration>& tree);

} // namespace ZOQ::Compiler
