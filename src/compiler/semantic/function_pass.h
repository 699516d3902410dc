#pragma once

#include <string>
#include <vector>

#include "base/diagnostic.h"

#include "frontend/ast_node.h"
#include "semantic/semantic_type.h"

namespace ZOQ::Compiler {

struct AnalysisContext;
struct CompilationModel;

// The function compilation pass: every function body, field initializer and
// global variable of the statements, in order, type-checked and annotated
// for the back end. Results go into the nodes' slots and the model's
// expression_results; faults into its diagnostics.
void compile_all_functions(AnalysisContext& context, StatementList& statements, const std::string& scope,
                           CompilationModel& model);

// Parse errors that the parser deferred because they lie in function bodies
// get the section of the function whose body holds them. Run after the
// function pass, which writes the signatures.
void label_body_parse_errors(const StatementList& statements, std::vector<Diagnostic>& diagnostics);

// The type, or one of its element types, is declared inside one of the
// model's script classes or interfaces.
bool scope_within_listed_namespace(const SemanticType& type, const CompilationModel& model);

} // namespace ZOQ::Compiler
