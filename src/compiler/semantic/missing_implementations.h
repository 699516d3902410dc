#pragma once

#include <string>
#include <vector>

#include "frontend/ast_node.h"

namespace ZOQ::Compiler {

struct AnalysisContext;
struct ClassInfo;
struct CompilationModel;
struct FunctionInfo;

// Reports every method of an interface that a script class derives from
// (directly or through its bases) and that neither it nor a script base
// class implements. Recursive over namespaces.
void check_missing_implementations(AnalysisContext& context, const StatementList& statements, const std::string& scope,
                                   CompilationModel& model);

// True when `candidate`, a method of one of `classes`, implements the
// interface method `wanted`: same name, return type, constness and parameter types, the
// parameters' own constness aside.
bool implements_method(const FunctionInfo& wanted, const std::vector<const ClassInfo*>& classes,
                       const FunctionInfo& candidate);

// True when two methods have the same name, constness and parameter types, the parameters'
// own constness aside: one replaces or implements the other.
bool same_signature(const FunctionInfo& a, const FunctionInfo& b);

// Drops warnings without text and, when warnings fail the build
// (compiler_warnings 2), adds two errors after the first warning left.
void apply_warning_policy(AnalysisContext& context, CompilationModel& model);

} // namespace ZOQ::Compiler
