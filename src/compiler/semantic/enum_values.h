#pragma once

#include "frontend/ast_node.h"

namespace ZOQ::Compiler {

struct AnalysisContext;
struct CompilationModel;

// Gives every value of every named script enum its 32-bit value by constant
// folding, sweeping until nothing more resolves; reports the values that
// stay unresolved and removes them from the enums' records.
void evaluate_enum_values(AnalysisContext& context, StatementList& statements, CompilationModel& model);

} // namespace ZOQ::Compiler
