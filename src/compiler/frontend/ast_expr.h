#pragma once

#include <utility>

#include "frontend/ast_node.h"
#include "frontend/lazy_record.h"
#include "frontend/token.h"

namespace ZOQ::Compiler {

class VarDeclStmt;

// The keyword void used as a value.
class VoidExpr : public Expr {
public:
    static constexpr NodeKind node_kind = NodeKind::void_expr;
    VoidExpr() : Expr(node_kind) {}
    std::string type_text; // C++ type of the temporary an omitted &out argument writes to
};

// A number or character literal as written, or "true", "false", "nullptr".
class NumberExpr : public Expr {
public:
    static constexpr NodeKind node_kind = NodeKind::number_expr;
    NumberExpr() : Expr(node_kind) {}
    bool is_character = false;
    bool wide_literal = false; // a decimal literal beyond int64, typed uint64
    SharedName text;
};

class StringExpr : public Expr {
public:
    static constexpr NodeKind node_kind = NodeKind::string_expr;
    StringExpr() : Expr(node_kind) {}
    explicit StringExpr(std::string value) : Expr(node_kind), value(std::move(value)) {}
    std::string value; // escaped text of the constant
};

// Texts that few names carry.
struct IdentifierTexts {
    SlotText type_script; // an array type in value position: its two type texts
    SlotText type_text;
    SlotText cpp_text;       // C++ text that replaces the name, when set
    SlotText enum_type_text; // the enum an ambiguous value name was settled to
};

class IdentifierExpr : public Expr {
public:
    static constexpr NodeKind node_kind = NodeKind::identifier_expr;
    IdentifierExpr() : Expr(node_kind) {}
    bool is_global_scope = false; // written with a leading "::"
    SharedName name;
    LazyRecord<IdentifierTexts> texts;
};

class MemberAccessExpr : public Expr {
public:
    static constexpr NodeKind node_kind = NodeKind::member_access_expr;
    MemberAccessExpr() : Expr(node_kind) {}
    ~MemberAccessExpr() override { TreeTeardown()(object); }
    bool is_scope_access = false; // "::" rather than "."
    bool api_enum_scope = false;  // an engine enum named by its own scope
    std::unique_ptr<Expr> object;
    SharedName member;
    SourcePosition member_position;
    SlotText qualifier_text; // C++ qualifier of a scope access, when it differs
};

// What the print functions show for one enum argument: the enum's name and
// its values with the C++ texts of their constants.
struct EnumPrintDescription {
    std::string name; // empty: the argument is no enum
    bool is_array = false;
    std::vector<std::pair<std::string, std::string>> entries; // value name, C++ text of its constant
};

// What the analysis writes on a call it resolves.
struct CallResolution {
    std::vector<int64_t> argument_map;            // per parameter, the bound argument or -1; empty until bound
    std::string call_cpp_name;                    // the chosen free function, or the type converted to
    std::vector<std::string> argument_wrappers;   // per argument, a C++ text wrapped around it
    std::vector<std::string> default_texts;       // per parameter, the C++ text of a default used
    std::vector<const Expr*> default_expressions; // per parameter, the declaration's default used
    std::vector<std::string> default_wrappers;    // per parameter, the owned-value wrapper of a default
    std::vector<bool> ordered_argument_set;       // per argument
    std::vector<bool> ordered_parameter_set;      // per parameter, when defaults are filled in
    std::vector<bool> out_object_parameters;      // per parameter: an engine &out of object type
    std::string signature_text;                   // the value of get_function_signature
    std::vector<EnumPrintDescription> print_enum_descriptions; // per argument
    std::vector<bool> print_any_arguments;                     // per argument
};

class CallExpr : public Expr {
public:
    static constexpr NodeKind node_kind = NodeKind::call_expr;
    CallExpr() : Expr(node_kind) {}
    ~CallExpr() override { TreeTeardown()(callee)(arguments)(void_argument); }
    bool base_constructor_call = false; // super(...) inside a constructor
    bool constructor_call = false;      // constructs a value of a type
    bool adopted = false;               // its value is taken over without a copy
    bool is_list_construct = false;     // an array type followed by an initialisation list
    bool ordered_arguments = false;     // the arguments are evaluated in their own steps
    bool track_member_init = false;     // super(...) with member_init_mode 0
    std::unique_ptr<Expr> callee;
    ExpressionList arguments;
    std::vector<std::string> argument_names; // per argument, empty text when positional; empty when none is named
    int32_t call_line = 0;                   // position of the called name
    int32_t call_column = 0;
    SourcePosition open_position;        // of the "(" before the arguments
    std::unique_ptr<Expr> void_argument; // a single void argument moved out of the list
    LazyRecord<CallResolution> resolution;
};

class UnaryExpr : public Expr {
public:
    static constexpr NodeKind node_kind = NodeKind::unary_expr;
    UnaryExpr() : Expr(node_kind) {}
    ~UnaryExpr() override { TreeTeardown()(operand); }
    int32_t operator_line = 0;
    int32_t operator_column = 0;
    TokenKind op = TokenKind::bang;
    std::unique_ptr<Expr> operand;
    SlotText type_text; // C++ type of a negation, when set
};

class PostfixExpr : public Expr {
public:
    static constexpr NodeKind node_kind = NodeKind::postfix_expr;
    PostfixExpr() : Expr(node_kind) {}
    ~PostfixExpr() override { TreeTeardown()(operand); }
    TokenKind op = TokenKind::plus_plus;
    std::unique_ptr<Expr> operand;
};

// Also assignments, whose op is "=" or a compound assignment.
class BinaryExpr : public Expr {
public:
    static constexpr NodeKind node_kind = NodeKind::binary_expr;
    BinaryExpr() : Expr(node_kind) {}
    ~BinaryExpr() override { TreeTeardown()(left)(right); }
    bool member_constructed_in_place = false;
    bool handle_value_assign = false; // "=" to a handle assigns the object behind it
    bool float_left_constant = false; // a double constant beside a float, taken as a float
    bool float_right_constant = false;
    TokenKind op = TokenKind::plus;
    int32_t comparison_line = 0; // equality and relational operators
    int32_t comparison_column = 0;
    int32_t operator_line = 0; // relational and arithmetic-bitwise operators
    int32_t operator_column = 0;
    std::unique_ptr<Expr> left;
    std::unique_ptr<Expr> right;
    const VarDeclStmt* initialized_member = nullptr; // the member this assignment first initialises
    SlotText type_text;                              // C++ type of a mixed-sign operation, when set
};

class ConditionalExpr : public Expr {
public:
    static constexpr NodeKind node_kind = NodeKind::conditional_expr;
    ConditionalExpr() : Expr(node_kind) {}
    ~ConditionalExpr() override { TreeTeardown()(condition)(when_true)(when_false); }
    bool yields_reference = false; // a branch of a returned reference
    bool copies_chosen = false;    // branches of two kinds of storage: a copy of the chosen object
    bool copy_into_handle = false; // that copy is a new object a handle takes
    std::unique_ptr<Expr> condition;
    std::unique_ptr<Expr> when_true;
    std::unique_ptr<Expr> when_false;
};

class IndexExpr : public Expr {
public:
    static constexpr NodeKind node_kind = NodeKind::index_expr;
    IndexExpr() : Expr(node_kind) {}
    ~IndexExpr() override { TreeTeardown()(object)(index)(more_indices); }
    bool indexed_property = false; // an indexed property accessor rather than an element
    SlotText getter_text;          // method pointers of the accessor methods
    SlotText setter_text;
    SlotText getter_function_text; // C++ names of free accessor functions
    SlotText setter_function_text;
    SlotText getter_call_text; // C++ types the index and the value are passed as
    SlotText setter_call_text;
    SlotText setter_value_text;
    int32_t setter_index_reference = 0;  // how a set accessor that writes its index takes it (&out, &inout)
    bool setter_index_converted = false; // the variable given for it is of another type
    bool setter_index_refused = false;   // the index converts to no index parameter of the set accessor
    std::unique_ptr<Expr> object;
    std::unique_ptr<Expr> index;
    ExpressionList more_indices;
};

// cast<type>(operand)
class CastExpr : public Expr {
public:
    static constexpr NodeKind node_kind = NodeKind::cast_expr;
    CastExpr() : Expr(node_kind) {}
    ~CastExpr() override { TreeTeardown()(operand); }
    std::string target_type;
    std::string target_script;
    std::unique_ptr<Expr> operand;
    std::string cpp_type_text; // the C++ target, "zoq_handle<...>" when the cast gives a handle
};

class LambdaExpr : public Expr {
public:
    static constexpr NodeKind node_kind = NodeKind::lambda_expr;
    LambdaExpr() : Expr(node_kind) {}
    ~LambdaExpr() override { TreeTeardown()(body); }
    std::vector<ForeachVariable> parameters;
    std::unique_ptr<BlockStmt> body;
    int32_t end_line = 0; // the closing "}", column one past it
    int32_t end_column = 0;
};

// An omitted element of an array literal.
class ListDefaultExpr : public Expr {
public:
    static constexpr NodeKind node_kind = NodeKind::list_default_expr;
    ListDefaultExpr() : Expr(node_kind) {}
};

class ArrayLiteralExpr : public Expr {
public:
    static constexpr NodeKind node_kind = NodeKind::array_literal_expr;
    ArrayLiteralExpr() : Expr(node_kind) {}
    ~ArrayLiteralExpr() override { TreeTeardown()(elements); }
    bool elements_are_handles = false; // initialises an array whose elements are handles
    bool elements_are_values = false;  // initialises an array of script class values
    SourcePosition open_position;      // the "{"
    ExpressionList elements;
};

} // namespace ZOQ::Compiler
