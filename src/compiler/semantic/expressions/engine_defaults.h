#pragma once

#include <optional>
#include <string>
#include <vector>

namespace ZOQ::Compiler {

struct CompilationModel;
struct FunctionInfo;
struct ParameterInfo;

// The C++ text of an engine row's default value, compiled from its script text
// as an expression at global scope: names, constants, enum values and
// constructions get the spelling generated code uses. None when the text
// does not compile; the model remembers each answer.
std::optional<std::string> engine_default_text(const ParameterInfo& parameter, CompilationModel& model);

// The texts an engine call or construction with `written` arguments passes for the
// parameters after them, each in the wrapper its parameter takes (seen from the
// function's scope). None when the function is not an engine one or is variadic,
// when a default does not compile (or is an output's), or when the C++ declaration
// writes every one of them itself (literals and enum value names).
std::optional<std::vector<std::string>> engine_default_arguments(const FunctionInfo& function, size_t written,
                                                                 CompilationModel& model);

} // namespace ZOQ::Compiler
