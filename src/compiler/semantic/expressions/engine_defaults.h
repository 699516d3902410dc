#pragma once

#include <optional>
#include <string>

namespace ZOQ::Compiler {

struct CompilationModel;
struct ParameterInfo;

// The C++ text of an engine row's default value, compiled from its script text
// as an expression at global scope: names, constants, enum values and
// constructions get the spelling generated code uses. None when the text
// does not compile; the model remembers each answer.
std::optional<std::string> engine_default_text(const ParameterInfo& parameter, CompilationModel& model);

} // namespace ZOQ::Compiler
