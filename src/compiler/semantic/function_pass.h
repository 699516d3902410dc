#pragma once

#include <string>

#include "frontend/ast_node.h"

namespace ZOQ::Compiler {

struct AnalysisContext;
struct CompilationModel;

// The function compilation pass: every function body, field initializer and
// global variable of the statements, in order, type-checked and annotated
// for the back end. Results go into the nodes' slots and the model's
// expression_results; faults into its diagnostics.
void compile_all_functions(AnalysisContext& context, StatementList& statements, const std::string& scope,
                           CompilationModel& model);

} // namespace ZOQ::Compiler
