#pragma once

#include <string>

#include "semantic/local_scopes.h"

namespace ZOQ::Compiler {

class VarDeclStmt;
struct AnalysisContext;
struct CompilationModel;

// A local variable declaration: the name and type checks, the initializer
// and constructor arguments, then the variable enters the innermost scope.
void compile_local_declaration(AnalysisContext& context, VarDeclStmt& declaration, ScopeStack& scopes,
                               const std::string& scope, CompilationModel& model);

} // namespace ZOQ::Compiler
