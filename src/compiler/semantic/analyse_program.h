#pragma once

#include "frontend/ast_node.h"
#include "semantic/compilation_model.h"

namespace ZOQ::Compiler {

struct AnalysisContext;

// Analyses a parsed program: the built-in names and the engine API, then the
// program passes. Nothing is printed; the faults are the model's diagnostics.
CompilationModel analyse_program(AnalysisContext& context, StatementList& program);

// The program passes over a model that already holds the registrations, in
// their fixed order with their early stops. The check for named arguments
// that no parameter takes runs when `check_named_arguments` is set.
void run_program_passes(AnalysisContext& context, StatementList& program, CompilationModel& model,
                        bool check_named_arguments);

} // namespace ZOQ::Compiler
