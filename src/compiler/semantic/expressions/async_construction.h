#pragma once

#include <string>

#include "frontend/ast_node.h"

namespace ZOQ::Compiler {

struct CompilationModel;

// "async" or "async<...>".
bool is_async_type_text(const std::string& text);

// An async object constructed from a function name: the name becomes a
// generic lambda forwarding to it, so that C++ picks the overload, and the
// defaults the chosen overload leaves out are noted at `construction`.
void wrap_async_function_argument(const std::string& type_text, ExpressionList& arguments, const ASTNode& construction,
                                  CompilationModel& model);

} // namespace ZOQ::Compiler
