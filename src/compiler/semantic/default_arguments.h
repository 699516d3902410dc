#pragma once

#include <string>
#include <unordered_set>
#include <vector>

#include "base/diagnostic.h"
#include "frontend/ast_node.h"
#include "semantic/semantic_type.h"

namespace ZOQ::Compiler {

struct CompilationModel;

// Appends the diagnostics recorded for a default-argument expression and,
// with their notes, those of the default expressions used inside it; a node
// already on the path adds nothing.
void gather_default_argument_diagnostics(const ASTNode* node, const CompilationModel& model,
                                         std::unordered_set<const ASTNode*>& path, std::vector<Diagnostic>& out);

// Marks each parameter whose default, and every later default of its
// function, depends on no other declaration.
void flag_independent_defaults(StatementList& statements, const CompilationModel& model);

// The declaration of the factory that builds an array of `type`: the list
// factory, or the factory for the number of constructor arguments.
std::string array_factory_declaration(SemanticType type, bool is_list, unsigned argument_count);

} // namespace ZOQ::Compiler
