#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "semantic/expr_result.h"
#include "semantic/semantic_type.h"

namespace ZOQ::Compiler {

class Stmt;

// A name declared in a function body: a local, a parameter or a field of
// the current class.
struct LocalSymbol {
    SemanticType type; // empty when it stays undetermined
    int32_t kind = symbol_local;
    bool bool_value = false; // of a const bool local with a known initializer
    bool bool_known = false;
    const Stmt* declaration = nullptr; // the declaring VarDeclStmt of a local
};

// Innermost scope last; entering a name replaces one of the same name in
// that scope.
using LocalScope = std::unordered_map<std::string, LocalSymbol>;
using ScopeStack = std::vector<LocalScope>;

} // namespace ZOQ::Compiler
