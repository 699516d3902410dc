#pragma once

#include "semantic/semantic_type.h"

namespace ZOQ::Compiler {

class VarDeclStmt;
struct AnalysisContext;
struct CompilationModel;

// The compiled initializer converts to the declared type: forbidden
// conversions, string elements of primitive brace lists, narrowing.
void check_initializer_conversion(const AnalysisContext& context, VarDeclStmt& declaration, const SemanticType& type,
                                  CompilationModel& model);

} // namespace ZOQ::Compiler
