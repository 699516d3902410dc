#pragma once

#include <string>

#include "semantic/semantic_type.h"

namespace ZOQ::Compiler {

class VarDeclStmt;
struct AnalysisContext;
struct CompilationModel;

// The compiled initializer converts to the declared type: forbidden
// conversions, string elements of primitive brace lists, narrowing.
void check_initializer_conversion(const AnalysisContext& context, VarDeclStmt& declaration, const SemanticType& type,
                                  CompilationModel& model);

// A script class value initialising a string: its conversion (see
// select_string_operand_conversion).
void compile_string_initializer(const AnalysisContext& context, VarDeclStmt& declaration, const SemanticType& type,
                                const std::string& scope, CompilationModel& model);

} // namespace ZOQ::Compiler
