#pragma once

#include <string>

#include "frontend/ast_node.h"

namespace ZOQ::Compiler {

struct AnalysisContext;
struct CompilationModel;

// The whole-program passes of an analysis, in the order the driver runs them.

// Value classes that contain themselves.
void check_cyclic_containment(AnalysisContext& context, CompilationModel& model);

// Marks the classes that need the cycle collector.
void decide_gc_classes(StatementList& program, CompilationModel& model);

// Array subtypes of declarations; true when the analysis must stop.
bool check_array_subtypes(AnalysisContext& context, CompilationModel& model);

// Compiles every default-argument expression once.
void compile_default_arguments(AnalysisContext& context, StatementList& statements, const std::string& scope,
                               CompilationModel& model);

// Array subtypes used inside function bodies.
void check_array_subtypes_in_functions(StatementList& program, CompilationModel& model);

// Reports the deferred ambiguous enum value names in source order.
void report_ambiguities(CompilationModel& model, StatementList& program);

// Statement cues of every body and lambda, and array factory declarations of
// constructor calls; only for a model without errors.
void declare_factories(AnalysisContext& context, CompilationModel& model);

} // namespace ZOQ::Compiler
