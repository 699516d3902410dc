#pragma once

#include <string>

namespace ZOQ::Compiler {

struct CompilationModel;
struct SemanticType;

// The script's own records of a model (engine records left out), one per
// line with their C++ names, then the diagnostics.
std::string dump_declarations(const CompilationModel& model);

// A resolved type in script spelling ("const Foo@[]&in").
std::string describe_type(const SemanticType& type);

} // namespace ZOQ::Compiler
