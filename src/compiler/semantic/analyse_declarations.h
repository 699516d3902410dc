#pragma once

#include "frontend/ast_node.h"
#include "semantic/compilation_model.h"

namespace ZOQ::Compiler {

struct AnalysisContext;

// Registers the built-in type names and the engine API (global functions,
// object types with their methods, global properties, funcdefs, enums) in
// the model, as script lookups must see them.
void register_engine_api(AnalysisContext& context, CompilationModel& model);

// The declaration stage of an analysis: the engine API, the declaration
// pass over the program and the enum value pass. The program's nodes get
// their annotations; everything else is in the returned model.
CompilationModel analyse_declarations(AnalysisContext& context, StatementList& program);

} // namespace ZOQ::Compiler
