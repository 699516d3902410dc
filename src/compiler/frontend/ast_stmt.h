#pragma once

#include "frontend/ast_node.h"
#include "frontend/lazy_record.h"

namespace ZOQ::Compiler {

class EmptyStmt : public Stmt {
public:
    static constexpr NodeKind node_kind = NodeKind::empty_stmt;
    EmptyStmt() : Stmt(node_kind) {}
};

// "public", "private" or "protected" in a class body.
class AccessLabelStmt : public Stmt {
public:
    static constexpr NodeKind node_kind = NodeKind::access_label_stmt;
    AccessLabelStmt() : Stmt(node_kind) {}
    std::string label;
};

// A scriptcpp function body; the inherited statements stay empty.
class NativeCppBlockStmt : public BlockStmt {
public:
    static constexpr NodeKind node_kind = NodeKind::native_cpp_block_stmt;
    NativeCppBlockStmt() : BlockStmt(node_kind) {}
    std::string code; // braces included
};

class BreakStmt : public Stmt {
public:
    static constexpr NodeKind node_kind = NodeKind::break_stmt;
    BreakStmt() : Stmt(node_kind) {}
};
class ContinueStmt : public Stmt {
public:
    static constexpr NodeKind node_kind = NodeKind::continue_stmt;
    ContinueStmt() : Stmt(node_kind) {}
};

class IfStmt : public Stmt {
public:
    static constexpr NodeKind node_kind = NodeKind::if_stmt;
    IfStmt() : Stmt(node_kind) {}
    ~IfStmt() override { TreeTeardown()(condition)(then_branch)(else_branch); }
    std::unique_ptr<Expr> condition;
    std::unique_ptr<Stmt> then_branch;
    std::unique_ptr<Stmt> else_branch; // null without else
};

class WhileStmt : public Stmt {
public:
    static constexpr NodeKind node_kind = NodeKind::while_stmt;
    WhileStmt() : Stmt(node_kind) {}
    ~WhileStmt() override { TreeTeardown()(condition)(body); }
    std::unique_ptr<Expr> condition;
    std::unique_ptr<Stmt> body;
};

class DoWhileStmt : public Stmt {
public:
    static constexpr NodeKind node_kind = NodeKind::do_while_stmt;
    DoWhileStmt() : Stmt(node_kind) {}
    ~DoWhileStmt() override { TreeTeardown()(body)(condition); }
    std::unique_ptr<Stmt> body;
    std::unique_ptr<Expr> condition;
};

// Each part of the head may be null; the positions are of each part's first token.
class ForStmt : public Stmt {
public:
    static constexpr NodeKind node_kind = NodeKind::for_stmt;
    ForStmt() : Stmt(node_kind) {}
    ~ForStmt() override { TreeTeardown()(initializer)(condition)(increment)(more_increments)(body); }
    std::unique_ptr<Stmt> initializer;
    std::unique_ptr<Expr> condition;
    std::unique_ptr<Expr> increment;
    ExpressionList more_increments;
    SourcePosition initializer_position;
    SourcePosition condition_position;
    SourcePosition increment_position;
    std::unique_ptr<Stmt> body;
};

class ForeachStmt : public Stmt {
public:
    static constexpr NodeKind node_kind = NodeKind::foreach_stmt;
    ForeachStmt() : Stmt(node_kind) {}
    ~ForeachStmt() override { TreeTeardown()(collection)(body); }
    std::vector<ForeachVariable> variables;
    std::unique_ptr<Expr> collection;
    SourcePosition variables_position;
    std::unique_ptr<Stmt> body;
};

struct SwitchCase {
    std::unique_ptr<Expr> value; // null for default
    SourcePosition position;     // of "case" or "default"
    StatementList statements;
};

class SwitchStmt : public Stmt {
public:
    static constexpr NodeKind node_kind = NodeKind::switch_stmt;
    SwitchStmt() : Stmt(node_kind) {}
    ~SwitchStmt() override {
        TreeTeardown teardown;
        teardown(subject);
        for (SwitchCase& entry : cases) teardown(entry.value)(entry.statements);
    }
    std::unique_ptr<Expr> subject;
    std::vector<SwitchCase> cases;
};

class TryCatchStmt : public Stmt {
public:
    static constexpr NodeKind node_kind = NodeKind::try_catch_stmt;
    TryCatchStmt() : Stmt(node_kind) {}
    ~TryCatchStmt() override { TreeTeardown()(try_body)(catch_body); }
    std::unique_ptr<BlockStmt> try_body;
    std::unique_ptr<BlockStmt> catch_body;
};

class ReturnStmt : public Stmt {
public:
    static constexpr NodeKind node_kind = NodeKind::return_stmt;
    ReturnStmt() : Stmt(node_kind) {}
    ~ReturnStmt() override { TreeTeardown()(value); }
    std::unique_ptr<Expr> value; // null for a bare return
};

class ExprStmt : public Stmt {
public:
    static constexpr NodeKind node_kind = NodeKind::expr_stmt;
    ExprStmt() : Stmt(node_kind) {}
    ~ExprStmt() override { TreeTeardown()(expression); }
    std::unique_ptr<Expr> expression;
};

// One declared variable.
class VarDeclStmt : public Stmt {
public:
    static constexpr NodeKind node_kind = NodeKind::var_decl_stmt;
    VarDeclStmt() : Stmt(node_kind) {}
    ~VarDeclStmt() override { TreeTeardown()(initializer)(constructor_arguments); }
    bool is_reference_value = false;        // locals: an object held by value; globals: a reference-type value
    bool is_object_value = false;           // fields and globals: an object held by value
    bool assign_initialized = false;        // an engine value type initialised by assignment
    bool assigned_from_other = false;       // a script-class value initialised by assignment
    bool default_constructed_first = false; // a script-class value default constructed before its initializer
    bool ref_handle_initialised = false;    // a ref@ with an initializer
    bool constructed_in_place = false;      // takes its initializer's constructed value over
    SourcePosition name_position;
    SourcePosition arguments_position; // the "(" of constructor arguments
    SharedName type_text;
    SharedName type_script;
    SharedName name;
    std::unique_ptr<Expr> initializer;
    ExpressionList constructor_arguments;
    std::vector<std::string> constructor_argument_names; // as CallExpr::argument_names
    LazyRecord<std::vector<std::string>> argument_texts; // per constructor argument, the wrapper of its parameter
    LazyRecord<std::vector<std::string>> default_argument_texts; // engine defaults after the arguments
    // Per parameter up to the last argument, the constructor's default for one that named
    // arguments leave out (null where an argument is written); empty when none is left out.
    std::vector<const Expr*> skipped_defaults;

    // The constructor arguments in parameter order, with the skipped defaults in their places.
    std::vector<const Expr*> argument_values() const {
        std::vector<const Expr*> values;
        size_t written = 0;
        for (const Expr* skipped : skipped_defaults)
            values.push_back(skipped ? skipped : constructor_arguments[written++].get());
        for (; written < constructor_arguments.size(); ++written)
            values.push_back(constructor_arguments[written].get());
        return values;
    }
};

// Several variables declared in one statement.
class VarDeclGroupStmt : public Stmt {
public:
    static constexpr NodeKind node_kind = NodeKind::var_decl_group_stmt;
    VarDeclGroupStmt() : Stmt(node_kind) {}
    ~VarDeclGroupStmt() override { TreeTeardown()(declarations); }
    std::vector<std::unique_ptr<VarDeclStmt>> declarations;
};

class NamespaceDeclStmt : public Stmt {
public:
    static constexpr NodeKind node_kind = NodeKind::namespace_decl_stmt;
    NamespaceDeclStmt() : Stmt(node_kind) {}
    ~NamespaceDeclStmt() override { TreeTeardown()(members); }
    std::string name;
    StatementList members;
};

class TypedefDeclStmt : public Stmt {
public:
    static constexpr NodeKind node_kind = NodeKind::typedef_decl_stmt;
    TypedefDeclStmt() : Stmt(node_kind) {}
    std::string type_text;
    std::string type_script;
    std::string alias_name;
    SourcePosition type_position;
    std::string cpp_name; // when C++ gives the script name another meaning, set by the analysis
};

struct Enumerator {
    std::string name;
    SourcePosition position;
    std::unique_ptr<Expr> value; // null when implicit
    bool is_resolved = false;
    int64_t resolved_value = 0;
};

class EnumDeclStmt : public Stmt {
public:
    static constexpr NodeKind node_kind = NodeKind::enum_decl_stmt;
    EnumDeclStmt() : Stmt(node_kind) {}
    ~EnumDeclStmt() override {
        TreeTeardown teardown;
        for (Enumerator& value : values) teardown(value.value);
    }
    std::string name;
    SourcePosition name_position;
    bool is_shared = false;
    std::string shared_source; // declaration text of a shared enum
    std::vector<Enumerator> values;
    std::string cpp_name; // when C++ gives the script name another meaning, set by the analysis
};

struct Parameter {
    SharedName type_text;
    SharedName name; // may be empty
    std::unique_ptr<Expr> default_value;
    SharedName type_script;
    SlotText default_text; // the default value as written
    bool independent_default = true;
    bool default_failed = false; // its default has errors; only calls that use it report them
};

class FuncdefDeclStmt : public Stmt {
public:
    static constexpr NodeKind node_kind = NodeKind::funcdef_decl_stmt;
    FuncdefDeclStmt() : Stmt(node_kind) {}
    ~FuncdefDeclStmt() override {
        TreeTeardown teardown;
        for (Parameter& parameter : parameters) teardown(parameter.default_value);
    }
    std::string name;
    SourcePosition return_type_position;
    std::string return_type_text;
    std::string return_type_script;
    std::vector<Parameter> parameters;
    std::string declaration_text;
    // A class's funcdef: its alias at the namespace's level; another: its C++ name when C++ gives the script
    // name another meaning. Set by the analysis.
    std::string cpp_name;
};

// What the analysis writes on a function declaration.
struct FunctionAnalysis {
    SlotText owner_cpp_path;                // when set, the C++ path under which the owning class is written
    SlotText cpp_name;                      // when the script name is reserved in C++
    bool uses_nested_type = false;          // its signature names a type declared inside a class
    bool is_copy_constructor = false;       // takes its own class by &in
    bool is_const_copy_constructor = false; // ... by const &in
    bool is_copy_assignment = false;        // opAssign of its own class by &in
    bool is_const_copy_assignment = false;
    bool needs_implicit_base_construction = false; // the base constructor is not called on every path
    bool member_init_flag = true;                  // members are initialised by the generated code
    SlotText source_type_name;
    SlotText script_signature;     // return text, qualified name, parameters
    SlotText definition_signature; // return text, class prefix, short name, parameters
    SlotText source_file;
    SlotText body_source_file; // of the first real statement of the body
    int32_t body_line = 0;
    int32_t body_column = 0;
    SlotText constructed_class_cpp_name;                 // constructors: the owner's C++ name
    SlotText base_class_cpp_name;                        // constructors and destructors of a class with a script base
    std::vector<VarDeclStmt*> class_member_declarations; // constructors: the class's member variables
    std::vector<std::string> initialized_member_order;   // constructors: in order of first initialisation
};

// Functions, methods, constructors, destructors and imports.
class FuncDeclStmt : public Stmt {
public:
    static constexpr NodeKind node_kind = NodeKind::func_decl_stmt;
    FuncDeclStmt() : Stmt(node_kind) {}
    ~FuncDeclStmt() override {
        TreeTeardown teardown;
        for (Parameter& parameter : parameters) teardown(parameter.default_value);
        teardown(body);
    }
    bool body_has_errors = false;
    bool is_import = false;
    bool is_shared = false;
    bool is_const = false;
    bool is_virtual = false;
    bool is_abstract = false;
    std::string name; // "~" and the class name for a destructor
    SlotText import_module;
    SlotText import_source;
    int32_t import_index = -1;
    SourcePosition return_type_position; // constructors and destructors: their first token
    SharedName return_type_text;
    SharedName return_type_script;
    std::vector<Parameter> parameters;
    std::unique_ptr<Stmt> body; // BlockStmt, NativeCppBlockStmt, or null
    bool is_method = false;
    bool is_property = false;
    bool in_property_block = false; // an accessor declared by "get" or "set" of a virtual property
    bool is_override = false;
    bool is_final = false;
    bool is_constructor = false;
    bool is_destructor = false;
    int32_t body_end_line = 0; // just past the body
    int32_t body_end_column = 0;
    LazyRecord<FunctionAnalysis> analysis; // written by the analysis of the body
};

class ClassDeclStmt : public Stmt {
public:
    static constexpr NodeKind node_kind = NodeKind::class_decl_stmt;
    ClassDeclStmt() : Stmt(node_kind) {}
    ~ClassDeclStmt() override { TreeTeardown()(members); }
    bool duplicate_shared_interface = false;
    bool has_explicit_constructor = false;
    SourcePosition name_position;
    bool implicit_default_constructor = false;
    bool implicit_copy_constructor = false;
    bool default_constructible = false;
    bool implicit_assignment = false;
    bool assigns_from_value = false; // an opAssign takes the class by value
    bool is_implicit_handle = false;
    bool is_final = false;
    bool is_abstract = false;
    std::string name;
    std::string cpp_name; // when C++ gives the script name another meaning, set by the analysis
    std::string source_type_name;
    bool is_shared = false;
    std::string shared_source;
    bool is_value_or_interface = false; // struct or interface: methods are not virtual by name
    bool is_interface = false;
    bool is_mixin = false;
    bool needs_collection = true; // instances may close reference cycles; decided by the analysis
    std::vector<std::string> base_types;
    std::vector<std::string> base_scripts;
    std::vector<SourcePosition> base_positions;
    StatementList members;
    // Written by the analysis of the bodies.
    bool has_script_base = false;
    std::string base_class_cpp_name;
    std::vector<std::string> redeclared_base_methods;             // sorted
    std::vector<std::string> base_cpp_names;                      // base_types as C++ names
    std::vector<std::string> virtual_base_cpp_names;              // of base_cpp_names: virtual C++ bases
    std::vector<const FuncDeclStmt*> interface_methods_from_base; // implemented by the base chain only
};

} // namespace ZOQ::Compiler
