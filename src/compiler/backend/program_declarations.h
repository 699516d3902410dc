#pragma once

// The declaration passes of program generation: the lowered variables, the
// enum/typedef/funcdef records, the class records and the tree of top-level
// declarations that the main-unit emitter walks. The tree points into the
// three lists and into the index, which must outlive it.

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "backend/declaration_index.h"
#include "backend/global_initialization.h"
#include "backend/missing_ir.h"

namespace ZOQ::Compiler {

class ClassDeclStmt;

struct EnumValue {
    std::string name;
    bool has_constant = false; // folded by the analysis
    int64_t constant = 0;
    bool has_expression = false;
    IrExpression expression; // lowered only without a folded constant
};

enum TypeDeclarationKind : int32_t { type_enum = 0, type_typedef = 1, type_funcdef = 2 };

struct TypeDeclaration {
    int32_t kind = type_enum;
    std::string name;
    std::string type_text; // typedef: the aliased type; funcdef: the return type
    std::vector<std::string> parameter_types;
    std::vector<EnumValue> values;
    std::string source_text; // shared enum, funcdef: the declaration's text
    std::string cpp_name;    // a class's funcdef: its alias at the namespace's level; empty: the script name
    const Stmt* declaration = nullptr;
};

// The C++ name of a type declaration in its namespace.
std::string type_cpp_name(const TypeDeclaration& type);

struct ClassMember {
    IrFunction* method = nullptr;
    std::vector<IrStatement*> fields;
    bool group = false;
    bool access_label = false;
    std::string label;
    TypeDeclaration* type_declaration = nullptr;
    bool empty = false;
};

struct ClassDeclaration {
    std::string name;
    std::string cpp_name;
    bool has_native_name = false;
    bool ignored_duplicate = false;
    std::string file;
    bool is_mixin = false;
    bool is_shared = false;
    std::string shared_source;
    bool is_interface = false;
    bool is_struct = false; // "struct" or an interface: a C++ struct
    bool declarations_only = false;
    bool is_final = false;
    bool is_internal = false;
    bool garbage_collected = true;
    bool has_base_class = false;
    std::string base_name;
    std::vector<std::string> inherited_names;
    std::vector<const IrFunction*> interface_methods_from_base; // overridden by a call of the base's method
    std::vector<std::string> bases;
    std::vector<std::string> virtual_bases; // of bases
    bool implicit_default_alongside = false;
    bool implicit_copy_assignment = false;
    bool implicit_default_construct = false;
    bool implicit_copy_construct = false;
    bool copy_by_assignment = false;
    bool assigns_from_value = false; // the copy its opAssign takes is made member by member
    std::string default_factory_profile;
    std::string default_constructor_profile;
    std::string copy_factory_profile;
    std::string copy_constructor_profile;
    std::vector<ClassMember> members;
    const ClassDeclStmt* declaration = nullptr;
};

enum ProgramDeclarationKind : int32_t {
    declaration_function = 0,
    declaration_variables = 1,
    declaration_class = 2,
    declaration_type = 3,
    declaration_namespace = 4,
    declaration_empty = 5,
};

struct ProgramDeclaration {
    int32_t kind = declaration_empty;
    std::string name; // namespace
    IrFunction* function = nullptr;
    std::vector<IrStatement*> variables;
    ClassDeclaration* class_declaration = nullptr;
    TypeDeclaration* type_declaration = nullptr;
    std::vector<ProgramDeclaration> children;
};

// Every variable at program, namespace and class level, lowered; globals
// take their initialisation order from the plan.
std::deque<IrStatement> collect_variable_declarations(const StatementList& program, const CompilationModel& model,
                                                      const GlobalInitializationPlan& plan = {});

std::deque<TypeDeclaration> collect_type_declarations(const StatementList& program, const CompilationModel& model);

std::deque<ClassDeclaration> collect_class_declarations(const StatementList& program, DeclarationIndex& index,
                                                        std::deque<IrStatement>& variables,
                                                        std::deque<TypeDeclaration>& types);

// The top-level declarations in source order. Throws "internal compiler
// error: no ZOQ IR for ..." for a declaration without its record.
std::vector<ProgramDeclaration> build_declaration_tree(const StatementList& program, DeclarationIndex& index,
                                                       std::deque<IrStatement>& variables,
                                                       std::deque<ClassDeclaration>& classes,
                                                       std::deque<TypeDeclaration>& types);

} // namespace ZOQ::Compiler
