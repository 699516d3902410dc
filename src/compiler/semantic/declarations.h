#pragma once

#include <string>

#include "frontend/ast_node.h"

namespace ZOQ::Compiler {

class ClassDeclStmt;
struct AnalysisContext;
struct ClassInfo;
struct CompilationModel;

// The declaration pass over one statement list (the program, or a namespace
// body): types, fields, functions, methods, implicit members and globals go
// into the model, errors into its diagnostics.
void declare_classes_and_functions(AnalysisContext& context, StatementList& statements, const std::string& scope,
                                   CompilationModel& model);

// Appends the record under its qualified name, or reports a name conflict
// when a script type or an engine function of that name is already
// registered. Engine and plugin records are always appended.
void register_type_record(AnalysisContext& context, const std::string& qualified_name, ClassInfo record,
                          CompilationModel& model);

// How a name conflict names a registered type: "an interface", "a funcdef", "a class" or "a named type".
const char* type_kind_word(const ClassInfo* found);

// Appends the implicit copy constructor or opAssign of a class.
void declare_implicit_copy_function(const std::string& class_name, const ClassDeclStmt& node, CompilationModel& model,
                                    bool constructor);

} // namespace ZOQ::Compiler
