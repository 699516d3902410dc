#pragma once

#include <cstddef>

namespace ZOQ::Compiler {

class ASTNode;
struct CompilationModel;
struct FunctionInfo;

// A call leaves the parameter to its default: when that default failed to
// compile, its errors are reported here followed by a note naming the
// parameter and the function. Inside a default being compiled, the note is
// kept for the enclosing default instead.
void note_default_argument_use(const FunctionInfo& function, size_t parameter, const ASTNode& callee,
                               CompilationModel& model);

} // namespace ZOQ::Compiler
