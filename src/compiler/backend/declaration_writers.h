#pragma once

// The texts of single declarations, written by the class and function
// emitters and called by the main-unit passes. A writer that is not set stops
// the emission with "... is not part of this build".

#include <functional>
#include <string>

#include "backend/program_declarations.h"

namespace ZOQ::Compiler {

struct GenerationContext;

struct DeclarationWriters {
    std::function<std::string(IrFunction&, GenerationContext&)> prototype;           // without default arguments
    std::function<std::string(IrFunction&, GenerationContext&)> forward_declaration; // with default arguments
    std::function<std::string(IrFunction&, GenerationContext&)> definition;          // a free function's definition
    std::function<std::string(IrStatement&, GenerationContext&)> global;             // one global's definition
    std::function<std::string(ClassDeclaration&, GenerationContext&)> script_class;
    std::function<std::string(ClassDeclaration&, GenerationContext&)> methods; // every out-of-class definition
    std::function<std::string(IrFunction&, ClassDeclaration&, GenerationContext&)> method; // one of them
    // The constructors and destructor among them that no script method writes, before the methods.
    std::function<std::string(ClassDeclaration&, GenerationContext&)> construction;
    std::function<std::string(TypeDeclaration&, GenerationContext&)> type;
};

// The writers of the back end's declaration emitters.
DeclarationWriters program_declaration_writers();

} // namespace ZOQ::Compiler
