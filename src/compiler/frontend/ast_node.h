#pragma once

#include <cstdint>
#include <memory>
#include <string>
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
    std::string string_operand_type;  // a class operand of a string operator: its conversion
    std::string string_operand_cast;
    bool implicit_cast_to_value = false;
    bool string_operand_is_handle = false;
};

// Root of the syntax tree. Nodes own their children; the destructor is the
// only virtual member, and passes find a node's class with dynamic_cast.
class ASTNode {
public:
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
};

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

class Stmt : public ASTNode {};

using StatementList = std::vector<std::unique_ptr<Stmt>>;

class Expr : public ASTNode {};

using ExpressionList = std::vector<std::unique_ptr<Expr>>;

class BlockStmt : public Stmt {
public:
    ~BlockStmt() override { TreeTeardown()(statements); }
    StatementList statements;
};

// A variable of a foreach head, or a lambda parameter (type texts empty
// when the parameter has no written type).
struct ForeachVariable {
    std::string type_text;
    std::string type_script;
    std::string name;
};

} // namespace ZOQ::Compiler
