#pragma once

// The passes of the main unit over the declaration tree: each writes one kind
// of declaration for the top level or a namespace, nested namespaces as
// nested blocks, in source order. The single declarations come from the
// writers.

#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "backend/declaration_writers.h"

namespace ZOQ::Compiler {

// What the main unit has written so far.
struct WrittenDeclarations {
    std::unordered_set<const ClassDeclaration*> classes;
    std::unordered_set<const IrStatement*> globals; // defined
};

using Declarations = std::vector<ProgramDeclaration>;

// The C++ name a namespace entry's blocks are opened under.
std::string namespace_cpp_name(const ProgramDeclaration& space);

class DeclarationEmitters {
public:
    DeclarationEmitters(const DeclarationWriters& writers, GenerationContext& context, WrittenDeclarations& written)
        : writers_(writers), context_(context), written_(written) {}

    // Single declarations.
    std::string type_declaration(TypeDeclaration& type);
    std::string script_class(ClassDeclaration& record);
    std::string class_definition(ClassDeclaration& record); // empty when already written
    std::string function_declaration(IrFunction& function);
    std::string forward_declaration(IrFunction& function, bool default_arguments);
    std::string class_method_definitions(ClassDeclaration& record); // every out-of-class definition
    std::string class_construction(ClassDeclaration& record);       // the constructors among them
    std::string method_definition(IrFunction& method, ClassDeclaration& record);
    std::string class_definitions(ClassDeclaration& record); // the constructors, then every method + "\n"
    std::string global_definition(IrStatement& variable);
    std::string global_definitions(const ProgramDeclaration& variables);

    // Passes that append to `out`.
    void class_forward_declarations(std::string& out, const Declarations& list, const std::string& path);
    // Funcdefs aside; `top_level` (null for a nested namespace) is the list of a top-level one.
    void namespace_type_declarations(std::string& out, const ProgramDeclaration& space, const std::string& path,
                                     const Declarations* top_level);
    // Every funcdef alias at namespace level, each after the aliases its types name.
    void funcdef_declarations(std::string& out, const Declarations& list);
    void namespace_enum_names(std::string& out, const Declarations& list, const std::string& prefix);
    void namespace_global_declarations(std::string& out, const Declarations& list);
    void namespace_prototypes(std::string& out, const Declarations& list);
    void namespace_classes(std::string& out, const Declarations& list);

    // Passes that return one namespace's block.
    std::string namespace_globals_and_classes(const ProgramDeclaration& space);
    std::string namespace_definitions(const ProgramDeclaration& space);
    std::string namespace_block(const ProgramDeclaration& space);
    std::string namespace_header_block(const ProgramDeclaration& space);
    std::string namespace_global_definitions(const ProgramDeclaration& space);
    std::string namespace_file_definitions(const ProgramDeclaration& space, const std::string& file); // may be empty

private:
    void block_declarations(std::string& out, const Declarations& list);

    const DeclarationWriters& writers_;
    GenerationContext& context_;
    WrittenDeclarations& written_;
};

// The extern declarations of a variables entry, joined by "\n".
std::string global_declarations(const ProgramDeclaration& variables);

// The script files of a namespace's classes and defined functions, each once.
void collect_unit_files(const ProgramDeclaration& space, std::vector<std::string>& files);

// A function or method anywhere in the tree has a native C++ body.
bool has_native_cpp_body(const Declarations& list);

} // namespace ZOQ::Compiler
