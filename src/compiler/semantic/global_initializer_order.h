#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "base/diagnostic.h"
#include "frontend/ast_node.h"

namespace ZOQ::Compiler {

class VarDeclStmt;
struct CompilationModel;

struct GlobalInitializerFacts {
    int64_t init_order = -1;            // position in the start-up order; -1 when it cannot be placed
    bool has_plain_type = false;        // after typedefs a primitive or enum, neither handle nor array
    bool trivially_initialized = false; // no initializer, and a plain type or a handle
};

// Orders the program's global variables so that each comes after the
// globals its initializer and constructor arguments read (from the model's
// expression results); plain globals first within each sweep. A global that
// cannot be placed gets an error, in declaration order.
std::unordered_map<const VarDeclStmt*, GlobalInitializerFacts>
order_global_initializers(const StatementList& program, const CompilationModel& model,
                          std::vector<Diagnostic>& diagnostics);

} // namespace ZOQ::Compiler
