#include "semantic/function_pass.h"

namespace ZOQ::Compiler {

// Function bodies are not compiled yet.
void compile_all_functions(AnalysisContext&, StatementList&, const std::string&, CompilationModel&) {}

} // namespace ZOQ::Compiler
