#pragma once

#include <string>

#include "frontend/ast_node.h"

namespace ZOQ::Compiler {

class Expr;
class FuncDeclStmt;
struct AnalysisContext;
struct ClassInfo;
struct CompilationModel;
struct ExprResult;
struct FunctionInfo;
struct SemanticType;

// Shared code (a shared function, a method or member initialiser of a shared class) reaches only
// the engine's entities, the program's shared ones, enum values and global constants of literals.

// True for a shared function or a method of a shared class.
bool is_shared_function(const FuncDeclStmt& function, const std::string& owner, const CompilationModel& model);

// The script class, interface or enum, not shared, that the type names; null for any other.
const ClassInfo* non_shared_type(const SemanticType& type, const std::string& scope, const CompilationModel& model);

// In shared code: a non-shared type named at `at`.
void check_shared_type_use(const AnalysisContext& context, const SemanticType& type, const std::string& scope,
                           SourcePosition at, CompilationModel& model);

// In shared code: a global variable that the expression names, unless it is a constant of literals; a
// function it names without calling it (not as the operand of "@", which the handle reports).
void check_shared_global_use(const AnalysisContext& context, const Expr& expression, const ExprResult& value,
                             CompilationModel& model);

// In shared code: a script function, not shared, called or named at `at`.
void check_shared_call(const AnalysisContext& context, const FunctionInfo& function, SourcePosition at,
                       CompilationModel& model);

// In shared code: a function named as a value (not called) at `at`, as a call of it.
void check_shared_function_value(const AnalysisContext& context, const ExprResult& value, SourcePosition at,
                                 CompilationModel& model);

} // namespace ZOQ::Compiler
