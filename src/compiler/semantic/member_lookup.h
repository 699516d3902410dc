#pragma once

#include <string>
#include <unordered_set>
#include <vector>

namespace ZOQ::Compiler {

class IdentifierExpr;
struct ClassInfo;
struct CompilationModel;
struct FieldInfo;
struct FunctionInfo;

bool same_parameter_types(const FunctionInfo& a, const FunctionInfo& b);

// Parameters that declare one signature: equal types including const and reference modes.
bool same_declared_parameters(const FunctionInfo& a, const FunctionInfo& b);

// The field of that name in the class or, depth-first, its bases; each class
// searched once.
const FieldInfo* find_member_in_class_hierarchy(const CompilationModel& model, const ClassInfo* record,
                                                const std::string& name, std::unordered_set<std::string>& visited);

// Whether code of `current_class` may reach a member of `owner` with that
// access label ("public", "protected", "private" or empty).
bool is_access_allowed(const std::string& access, const std::string& owner, const std::string& current_class,
                       const CompilationModel& model);

// Appends the methods named `method` of the class, then of its bases
// depth-first; a method hides a later one with the same parameter types
// (and, with compare_const, the same constness).
void collect_function_candidates(const CompilationModel& model, const ClassInfo* record, const std::string& method,
                                 std::vector<const FunctionInfo*>& out, std::unordered_set<std::string>& visited,
                                 bool compare_const);

// The first candidate with a body, or null.
const FunctionInfo* find_candidate(const std::vector<const FunctionInfo*>& candidates);

// An existing script function with a body that `existing` would define
// again: same name, no owner, same parameter types including const and
// reference modes.
bool is_same_free_function(const FunctionInfo& candidate, const FunctionInfo& existing);

bool enum_has_value_named(const ClassInfo& record, const IdentifierExpr& identifier);
bool enum_has_qualified_value(const ClassInfo& record, const std::string& qualified_name);

// A name of the engine API (function, funcdef, property, type, enum or enum
// value), whole or after its last "::", as the calling thread's module map
// qualifies the names.
bool is_api_global_name(const std::string& name);

} // namespace ZOQ::Compiler
