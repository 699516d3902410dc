#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "base/shared_name.h"
#include "frontend/slot_text.h"

namespace ZOQ::Compiler {

struct NativeStatementCues;

// Line and column of a token, both from 1; {0, 0} when unset.
struct SourcePosition {
    int32_t line = 0;
    int32_t column = 0;
};

// Annotation slots that few nodes fill, kept out of line so that a node pays
// one pointer for all of them until a pass writes one.
struct NodeAnnotations {
    std::shared_ptr<NativeStatementCues> statement_cues; // of functions, lambdas and statements
    std::string array_factory_declaration;               // of a call or declaration that constructs an array
    // Of expressions.
    SourcePosition paren_position;    // the "(" when the expression was parenthesised
    std::string implicit_cast_method; // the conversion method the value passes through
    std::string constructed_handle;   // a value a script class constructor takes: the class a new handle holds
    std::string string_operand_type;  // a class operand of a string operator: its conversion
    std::string string_operand_cast;
    bool implicit_cast_to_value = false;
    bool string_operand_is_handle = false;
    bool string_byte = false;            // a string element that a number takes: its byte value
    bool string_byte_slot = false;       // a string element that an output parameter of its type writes
    std::string property_slot_type;      // a property that an output parameter writes: the C++ type it writes
    bool held_value = false;             // a script object that a call returns, built under a shared owner
    std::string adopting_owner;          // a new object that an operator method's copied parameter takes over:
                                         // the owned value's adopt
    bool shared_field = false;           // an array field that a handle takes: read as the variable that holds it
    std::string hidden_field_class;      // a field that a method of a derived class hides: its class's C++ name
    bool reference_slot = false;         // a value given to a method's &inout parameter: passed as a temporary variable
    bool copy_slot = false;              // a read-only or temporary object for a non-const reference: a copy
    bool unwritable_output = false;      // ... a value that no variable holds, for an operator's &out parameter
    std::string output_conversion_type;  // a variable that an &out parameter of this other type (a number, a
                                         // handle of its class) writes through a temporary converted back
    bool const_receiver = false;         // the object of a const method chosen beside non-const overloads: seen const
    std::string const_operator_method;   // of an operator: the method it calls directly on its object operand
    std::string operator_method_pointer; // ... through this member pointer when the method is not const;
                                         // of an index: the chosen opIndex beside its overloads;
                                         // of an object's call: its non-const opCall beside a const one
    bool operator_object_right = false;  // ... the object being the right operand
    std::string number_conversion;       // the number type the value converts to (a real to an integer, an operand to
                                         // the parameter of its operator method)
    std::string conversion_method;       // the member pointer of the script conversion method through which the
                                         // value becomes that number, or its string operand type
};

// The class of a syntax node. Statements come first, expressions last; the
// block statements stand together.
enum class NodeKind : uint8_t {
    empty_stmt,
    access_label_stmt,
    block_stmt,
    native_cpp_block_stmt,
    break_stmt,
    continue_stmt,
    if_stmt,
    while_stmt,
    do_while_stmt,
    for_stmt,
    foreach_stmt,
    switch_stmt,
    try_catch_stmt,
    return_stmt,
    expr_stmt,
    var_decl_stmt,
    var_decl_group_stmt,
    namespace_decl_stmt,
    typedef_decl_stmt,
    enum_decl_stmt,
    funcdef_decl_stmt,
    func_decl_stmt,
    class_decl_stmt,
    void_expr,
    number_expr,
    string_expr,
    identifier_expr,
    member_access_expr,
    call_expr,
    unary_expr,
    postfix_expr,
    binary_expr,
    conditional_expr,
    index_expr,
    cast_expr,
    lambda_expr,
    list_default_expr,
    array_literal_expr,
};

// Root of the syntax tree. Nodes own their children; the destructor is the
// only virtual member. Each node carries the kind of its class, set by the
// class's constructor, and passes find a node's class with node_cast.
class ASTNode {
public:
    explicit ASTNode(NodeKind kind) : kind(kind) {}
    virtual ~ASTNode() = default;

    // Nodes come from a pool of their own (node_pool.cpp).
    static void* operator new(size_t size);
    static void operator delete(void* node, size_t size) noexcept;

    // The annotation slots: reading never allocates, writing makes the record.
    const NodeAnnotations& annotations() const {
        static const NodeAnnotations none;
        return annotation_record ? *annotation_record : none;
    }
    NodeAnnotations& annotate() {
        if (!annotation_record) annotation_record = std::make_unique<NodeAnnotations>();
        return *annotation_record;
    }

    int32_t line = 0;
    int32_t column = 0;
    SharedName file;

private:
    std::unique_ptr<NodeAnnotations> annotation_record;

public:
    bool internal = false;            // text the compiler wrote itself
    bool provided_by_library = false; // set by the build: the runtime scripting API library defines it
    const NodeKind kind;
    // 1 + the node's position in the first result table that took it (0:
    // none); see semantic/ordered_map.h.
    mutable uint32_t result_slot = 0;
};

// True when a node of that kind is a Node: the kind of a class that none
// derives from (its node_kind), or one in the range of a class that others
// derive from (first_kind to last_kind).
template <class Node>
constexpr bool is_node_kind(NodeKind kind) {
    if constexpr (std::is_same_v<Node, ASTNode>)
        return true;
    else if constexpr (requires { Node::node_kind; })
        return kind == Node::node_kind;
    else
        return kind >= Node::first_kind && kind <= Node::last_kind;
}

// The node as a Node (which may be const-qualified), or null when it is null
// or of another class. The result is const when the node is.
template <class Node, class From>
auto node_cast(From* node) {
    using Target = std::conditional_t<std::is_const_v<From>, const Node, Node>;
    return node && is_node_kind<std::remove_const_t<Node>>(node->kind) ? static_cast<Target*>(node) : nullptr;
}

// Frees syntax trees of any depth without deep recursion. The destructor of a
// node with children hands them over here; the outermost teardown of the
// thread frees them one by one in a loop, so a chain of a million nodes costs
// no stack.
class TreeTeardown {
public:
    TreeTeardown();
    TreeTeardown(const TreeTeardown&) = delete;
    TreeTeardown& operator=(const TreeTeardown&) = delete;
    ~TreeTeardown();

    template <class Node>
    TreeTeardown& operator()(std::unique_ptr<Node>& child) {
        if (child) defer(child.release());
        return *this;
    }
    template <class Node>
    TreeTeardown& operator()(std::vector<std::unique_ptr<Node>>& children) {
        for (std::unique_ptr<Node>& child : children) (*this)(child);
        return *this;
    }

private:
    static void defer(ASTNode* node);
    bool outermost;
};

class Stmt : public ASTNode {
public:
    static constexpr NodeKind first_kind = NodeKind::empty_stmt;
    static constexpr NodeKind last_kind = NodeKind::class_decl_stmt;

protected:
    using ASTNode::ASTNode;
};

using StatementList = std::vector<std::unique_ptr<Stmt>>;

class Expr : public ASTNode {
public:
    static constexpr NodeKind first_kind = NodeKind::void_expr;
    static constexpr NodeKind last_kind = NodeKind::array_literal_expr;

protected:
    using ASTNode::ASTNode;
};

using ExpressionList = std::vector<std::unique_ptr<Expr>>;

class BlockStmt : public Stmt {
public:
    static constexpr NodeKind first_kind = NodeKind::block_stmt;
    static constexpr NodeKind last_kind = NodeKind::native_cpp_block_stmt;
    BlockStmt() : Stmt(NodeKind::block_stmt) {}
    ~BlockStmt() override { TreeTeardown()(statements); }
    StatementList statements;

protected:
    explicit BlockStmt(NodeKind kind) : Stmt(kind) {}
};

// A variable of a foreach head, or a lambda parameter (type texts empty
// when the parameter has no written type).
struct ForeachVariable {
    std::string type_text;
    std::string type_script;
    std::string name;
};

} // namespace ZOQ::Compiler
