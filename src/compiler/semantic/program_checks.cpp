#include "semantic/program_checks.h"

namespace ZOQ::Compiler {

// Not built yet: the passes report nothing and change nothing.

void check_cyclic_containment(AnalysisContext&, CompilationModel&) {}

void decide_gc_classes(StatementList&, CompilationModel&) {}

bool check_array_subtypes(AnalysisContext&, CompilationModel&) { return false; }

void compile_default_arguments(AnalysisContext&, StatementList&, const std::string&, CompilationModel&) {}

void check_array_subtypes_in_functions(StatementList&, CompilationModel&) {}

void report_ambiguities(CompilationModel&, StatementList&) {}

void declare_factories(AnalysisContext&, CompilationModel&) {}

} // namespace ZOQ::Compiler
