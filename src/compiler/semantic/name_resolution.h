#pragma once

#include <string>
#include <vector>

#include "semantic/expr_result.h"
#include "semantic/local_scopes.h"

namespace ZOQ::Compiler {

class IdentifierExpr;
struct AnalysisContext;
struct CompilationModel;
struct FieldInfo;
struct FunctionInfo;

// What a bare name in a function body denotes, in this order: locals,
// globals, global virtual properties, functions, getter functions, enum
// values, type names. Reports nothing.
ExprResult resolve_identifier(const AnalysisContext& context, const IdentifierExpr& identifier,
                              const ScopeStack& scopes, const std::string& scope, const CompilationModel& model);

// The functions a name denotes from a namespace: the methods of the class
// the namespace names (constructors and destructors aside), else the free
// functions of that name, trying each enclosing namespace in turn.
std::vector<const FunctionInfo*> find_functions_by_name(const CompilationModel& model, const std::string& scope,
                                                        const std::string& name);

std::vector<const FunctionInfo*> collect_method_candidates(const CompilationModel& model, const SemanticType& type,
                                                           const std::string& scope, const std::string& method,
                                                           bool compare_const);

const FieldInfo* find_type_member(const CompilationModel& model, const SemanticType& type, const std::string& scope,
                                  const std::string& member);

// The class or one of its bases declares a method of that name.
bool class_has_method(const CompilationModel& model, const std::string& class_name, const std::string& method);

// The engine method of that name of a non-array type, or null.
const FunctionInfo* find_api_method(const CompilationModel& model, const SemanticType& type, const std::string& method);

} // namespace ZOQ::Compiler
