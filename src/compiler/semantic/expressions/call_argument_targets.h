#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "semantic/semantic_type.h"

namespace ZOQ::Compiler {

class CallExpr;
struct ClassInfo;
struct CompilationModel;
struct ExprResult;

// The funcdef that every function the call may reach expects at the
// argument position, with that many parameters; null when none or when two
// candidates disagree.
const ClassInfo* infer_lambda_funcdef(const CallExpr& call, size_t position, size_t lambda_parameters,
                                      const std::string& scope, const CompilationModel& model);

// Per argument of a print call: the values of an enum argument (or array of
// them) and whether the argument holds `any` values; a function given as a
// value is neither.
void describe_print_arguments(CallExpr& call, const std::vector<ExprResult>& arguments, const CompilationModel& model,
                              const std::string& scope);

} // namespace ZOQ::Compiler
