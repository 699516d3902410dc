#pragma once

#include <deque>
#include <string>

#include "backend/ir_function.h"
#include "frontend/ast_node.h"

namespace ZOQ::Compiler {

struct CompilationModel;

struct IndexClass {
    std::string name;
    bool is_class = false; // read by the ordering of global initialisation
    bool interface_kind = false;
    bool is_interface = false;
    bool is_mixin = false;
};

struct IndexGlobal {
    std::string name; // qualified by its namespaces
    IRTypeRef type;
    bool initialized = false;            // `initializer` is to be examined
    IrExpression initializer;            // kind 12 without one
    std::vector<IrExpression> arguments; // constructor arguments
};

// The back end's table of one program's classes, functions and globals, with
// their lowered bodies and initialisers. Deques keep records in place, so the
// pointers the declaration passes hold stay valid.
struct DeclarationIndex {
    std::deque<IndexClass> classes;
    std::deque<IrFunction> functions; // model order, then the records the lowering adds
    std::deque<IndexGlobal> globals;
    bool has_main = false;
};

// Copies the model's records and lowers global initialisers and function
// declarations with their bodies. Reports nothing.
DeclarationIndex build_declaration_index(const StatementList& program, const CompilationModel& model);

} // namespace ZOQ::Compiler
