#pragma once

#include <functional>
#include <string>

#include "frontend/ast_node.h"

namespace ZOQ::Compiler {

class BinaryExpr;
class BlockStmt;
class VarDeclStmt;
struct SemanticType;

struct FlowHooks {
    // True when the declaration gets a declaration tick (an array built by a
    // factory); may write the declaration's factory text.
    std::function<bool(VarDeclStmt&)> declaration;
    // The condition's value and whether the analysis knows it.
    std::function<std::pair<bool, bool>(const Expr&)> condition;
};

// Decides the statement ticks of one function or lambda body and attaches
// them to the nodes' statement cues; `declaration` is the function or
// lambda node, `end` the position of its end.
void walk_statement_flow(ASTNode& declaration, BlockStmt& body, SourcePosition end, bool optimize,
                         const FlowHooks& hooks);

// The position an expression's code starts at.
SourcePosition expression_start_position(const Expr* expression);
// Where a binary operator's own messages stand: its comparison, else its operator, else the node.
SourcePosition binary_operator_position(const BinaryExpr& binary);

// "T[]@ $list(int&in) { repeat T }" for a list initializer, else the plain
// factory for that number of constructor arguments.
std::string array_factory_text(const SemanticType& array_type, bool list_initializer, size_t argument_count);

} // namespace ZOQ::Compiler
