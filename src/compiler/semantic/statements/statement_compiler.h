#pragma once

#include <string>

#include "frontend/ast_node.h"
#include "semantic/local_scopes.h"

namespace ZOQ::Compiler {

struct AnalysisContext;
struct CompilationModel;

// Type-checks one statement of a function body and everything below it,
// keeping the scope stack; statement rules become diagnostics.
void compile_statement(AnalysisContext& context, Stmt* statement, ScopeStack& scopes, const std::string& scope,
                       CompilationModel& model);

} // namespace ZOQ::Compiler
