#pragma once

#include <string>

namespace ZOQ::Compiler {

class IdentifierExpr;
struct AnalysisContext;
struct CompilationModel;
struct ExprResult;

// Writes the C++ text of a resolved name into the node (functions, globals,
// locals and parameters of object type, enum values), and queues an enum
// value that more than one enum declares for the ambiguity report.
void write_identifier_text(const AnalysisContext& context, IdentifierExpr& identifier, ExprResult& result,
                           const std::string& scope, CompilationModel& model);

} // namespace ZOQ::Compiler
