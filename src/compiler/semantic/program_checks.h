#pragma once

#include <string>

#include "frontend/ast_node.h"
#include "frontend/type_text.h"

namespace ZOQ::Compiler {

struct AnalysisContext;
struct CompilationModel;

// The whole-program passes of an analysis, in the order the driver runs them.

// Value classes that contain themselves.
void check_cyclic_containment(AnalysisContext& context, CompilationModel& model);
// A class that derives from itself, through any bases, is reported at the base that closes the cycle:
// the one declared before the class (or the class itself). True when one was.
bool check_cyclic_inheritance(AnalysisContext& context, const StatementList& statements, const std::string& scope,
                              CompilationModel& model);

// Funcdefs whose signatures name each other in a cycle (none can be written before the others).
void check_funcdef_cycles(AnalysisContext& context, const StatementList& statements, const std::string& scope,
                          CompilationModel& model);

// A script property whose get and set accessors give and take different types, reported at the
// later one.
void check_accessor_types(const AnalysisContext& context, CompilationModel& model);

// Marks the classes that need the cycle collector.
void decide_gc_classes(StatementList& program, CompilationModel& model);

// The element class an array cannot create: empty name for none.
struct SubtypeProblem {
    std::string name; // unqualified
    bool is_interface = false;
};

// The class named by an array's element text (its namespace may be left
// out) when it is an interface or a script class without a constructor
// that takes no parameters.
SubtypeProblem find_array_subtype_class(const std::string& subtype_text, const CompilationModel& model);

std::string array_subtype_message(const ArrayTypeUse& use, const SubtypeProblem& problem);

// Array subtypes of declarations; true when the analysis must stop.
bool check_array_subtypes(AnalysisContext& context, CompilationModel& model);

// Compiles every default-argument expression once.
void compile_default_arguments(AnalysisContext& context, StatementList& statements, const std::string& scope,
                               CompilationModel& model);

// Array subtypes used inside function bodies.
void check_array_subtypes_in_functions(AnalysisContext& context, StatementList& program, CompilationModel& model);

// Reports the deferred ambiguous enum value names in source order.
void report_ambiguities(CompilationModel& model, StatementList& program);

// Statement cues of every body and lambda, and array factory declarations of
// constructor calls; only for a model without errors.
void declare_factories(AnalysisContext& context, CompilationModel& model);

} // namespace ZOQ::Compiler
