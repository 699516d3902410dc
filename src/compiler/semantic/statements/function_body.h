#pragma once

#include <string>

#include "semantic/local_scopes.h"

namespace ZOQ::Compiler {

class FuncDeclStmt;
class Stmt;
struct AnalysisContext;
struct CompilationModel;

// Compiles one function, method, constructor or destructor: its signature
// texts, its scopes, the body and the missing-return check.
// `qualified_name` joins namespaces, class and name; `owner` is the class
// of a method, empty for a free function.
void compile_function_body(AnalysisContext& context, FuncDeclStmt& function, const std::string& qualified_name,
                           const std::string& owner, CompilationModel& model);

// Enters `this` and the fields of the class and its bases into the scope.
void collect_function_locals(LocalScope& scope, const std::string& class_name, const CompilationModel& model);

// The first statement of a body that is neither empty nor an access label.
const Stmt* first_real_statement(const Stmt* statement);

// The signature text of a parameter or return type.
std::string parameter_cpp_type_text(const std::string& alternative, const std::string& text);

} // namespace ZOQ::Compiler
