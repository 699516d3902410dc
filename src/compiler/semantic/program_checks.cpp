#include "semantic/program_checks.h"

namespace ZOQ::Compiler {

// Not built yet: the passes report nothing and change nothing.

void compile_default_arguments(AnalysisContext&, StatementList&, const std::string&, CompilationModel&) {}

void declare_factories(AnalysisContext&, CompilationModel&) {}

} // namespace ZOQ::Compiler
