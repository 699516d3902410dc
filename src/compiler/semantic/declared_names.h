#pragma once

#include <string>

#include "frontend/ast_node.h"

namespace ZOQ::Compiler {

struct CompilationModel;

// Adds the qualified names of everything the statements declare at
// namespace level to the model's declared_type_names and declared_names, and
// of their namespaces to namespace_names.
void collect_declared_names(const StatementList& statements, const std::string& scope, CompilationModel& model);

// A parameter default as script text ("null", "-1", "Color::Red").
std::string default_value_text(const Expr* expression);

// As default_value_text, but a string default in double quotes.
std::string quoted_default_value_text(const Expr* expression);

} // namespace ZOQ::Compiler
