#pragma once

#include <string>

#include "semantic/expr_result.h"

namespace ZOQ::Compiler {

class Expr;
class VarDeclStmt;
struct AnalysisContext;
struct CompilationModel;

// The compiled initializer converts to the declared type: forbidden
// conversions, string elements of primitive brace lists, narrowing.
void check_initializer_conversion(const AnalysisContext& context, VarDeclStmt& declaration, const SemanticType& type,
                                  CompilationModel& model);

// Arrays and the engine's container types take brace lists; values of
// primitives, enums, strings, ref, any and of script types take none.
bool takes_no_list(const SemanticType& type, const std::string& scope, const CompilationModel& model);
// The message that refuses a brace list for a value of that type.
std::string list_refusal(const SemanticType& type);

// A brace list initialising a type that takes none.
void check_list_target(const AnalysisContext& context, const VarDeclStmt& declaration, const SemanticType& type,
                       const std::string& scope, CompilationModel& model);

// A script class value initialising a string: its conversion (see
// select_string_operand_conversion).
void compile_string_initializer(const AnalysisContext& context, VarDeclStmt& declaration, const SemanticType& type,
                                const std::string& scope, CompilationModel& model);

// A bare enum value name that several enums declare takes the declared
// enum type; brace lists settle element by element.
void settle_enum_value_to_type(Expr* expression, const SemanticType& type, CompilationModel& model);

// The built-in ref type: constructor calls handed to a handle are adopted; a
// ref value cannot be assigned.
void check_ref_variable(VarDeclStmt& declaration, CompilationModel& model);

// `auto@` initialised with a number, bool or string, which has no handle.
bool takes_handle_of_plain_value(const SemanticType& declared, const ExprResult& value);

// The value of an ambiguous enum name once settled against the target; a
// copy of the value otherwise.
ExprResult resolve_ambiguous_enum_result(const ExprResult& value, Expr* expression, const SemanticType& target,
                                         CompilationModel& model);

} // namespace ZOQ::Compiler
