#pragma once

#include <string>

#include "semantic/semantic_type.h"

namespace ZOQ::Compiler {

class Expr;
struct CompilationModel;

// A void placeholder passed to an &out parameter gets the C++ type of the
// temporary that takes the output, and a result of that type.
void record_discarded_out_argument(Expr* argument, const SemanticType& parameter, const std::string& scope,
                                   CompilationModel& model);

} // namespace ZOQ::Compiler
