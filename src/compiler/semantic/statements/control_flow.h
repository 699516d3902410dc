#pragma once

#include <cstdint>

#include "frontend/ast_node.h"
#include "semantic/local_scopes.h"
#include "semantic/semantic_type.h"

namespace ZOQ::Compiler {

class VarDeclStmt;
struct CompilationModel;

// Bits of statement_exit_flags: how control can leave a statement.
enum ExitFlag : int32_t {
    exit_completes = 1, // reaches its end and continues with the next statement
    exit_returns = 2,
    exit_breaks = 4,    // a break the statement does not consume
    exit_continues = 8, // a continue the statement does not consume
};

int32_t statement_exit_flags(const Stmt* statement);
// The block rule of statement_exit_flags over a statement list.
int32_t statements_exit_flags(const StatementList& statements);

// The simpler test of the unreachable-code warning: a return, a block that
// holds one, an if whose two branches always return.
bool statement_always_returns(const Stmt* statement);

// A scope other than the innermost holds a local or parameter of the name.
bool outer_scope_declares(const ScopeStack& scopes, const std::string& name);
// True when one of the first `levels` scopes holds a local or parameter of this name.
bool scopes_declare(const ScopeStack& scopes, const std::string& name, size_t levels);

// Literals and arithmetic of literals; not nullptr, not comparisons.
bool is_numeric_constant_expression(const Expr* expression);

// Sets `adopted` on the constructor call whose value the expression hands on:
// directly, through "@" and through both branches of a conditional (not one whose
// copy is held: its branches give values).
void adopt_constructed_value(Expr* expression);

// Every returned value of the body converts to the return type; errors at
// the return statements.
void check_return_values(const Stmt* statement, const SemanticType& return_type, CompilationModel& model);

} // namespace ZOQ::Compiler
