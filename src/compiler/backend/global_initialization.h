#pragma once

#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

#include "base/diagnostic.h"
#include "frontend/ast_node.h"

namespace ZOQ::Compiler {

class VarDeclStmt;
struct DeclarationIndex;

// What the ordering of global initialisers decides for one global.
struct GlobalInitialization {
    uint64_t order = 0;                 // globals are initialised in ascending order
    bool direct_initialization = false; // defined directly, without an initializer function
};

using GlobalInitializationPlan = std::unordered_map<const VarDeclStmt*, GlobalInitialization>;

// Orders the program's global initialisers by what they read; a global in a
// cycle gets an error diagnostic.
using GlobalInitializerOrdering = std::function<GlobalInitializationPlan(
    const StatementList& program, const DeclarationIndex& index, std::vector<Diagnostic>& diagnostics)>;

} // namespace ZOQ::Compiler
