#pragma once

#include <string>

namespace ZOQ::Compiler {

struct CompilationModel;
struct FunctionInfo;

// "static_cast<R (::C::*)(P) const>(&::C::name)" for a script method; empty
// for a method without declaration.
std::string method_pointer_text(const FunctionInfo& method, const CompilationModel& model);

} // namespace ZOQ::Compiler
