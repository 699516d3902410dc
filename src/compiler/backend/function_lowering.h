#pragma once

#include <string>

#include "backend/declaration_index.h"

namespace ZOQ::Compiler {

class ASTNode;

// `name` under `qualifier` ("A::B" + "f" gives "A::B::f").
std::string qualify_name(const std::string& qualifier, const std::string& name);

// The "#line" directive of a node: "\n#line <line> \"<file>\"\n".
std::string make_line_directive(const ASTNode& node);

// Lowers the initialisers and constructor arguments of the program's globals
// (namespaces included, class bodies not) into their index records.
void lower_global_initializers(const StatementList& statements, const std::string& qualifier, DeclarationIndex& index,
                               const CompilationModel& model);

// Attaches every function and method declaration to its index record (or a
// new one), with its parameters and lowered body.
void lower_function_bodies(const StatementList& statements, const std::string& qualifier, DeclarationIndex& index,
                           const CompilationModel& model);

} // namespace ZOQ::Compiler
