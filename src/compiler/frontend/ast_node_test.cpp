/*
 * Holds node_cast, which goes by the stored kind, to the answers of dynamic_cast, which goes by
 * the real class. One list of classes supplies both the nodes and the target types, so each listed
 * class is tried against each node, and a class left out of the list is not tested.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "frontend/ast.h"

namespace ZOQ::Compiler {
namespace {

// Empty: it only carries the classes as a type, so that a function parameter can deduce the pack.
template <class... Classes>
struct ClassList {};

using NodeClasses =
    ClassList<EmptyStmt, AccessLabelStmt, BlockStmt, NativeCppBlockStmt, BreakStmt, ContinueStmt, IfStmt, WhileStmt,
              DoWhileStmt, ForStmt, ForeachStmt, SwitchStmt, TryCatchStmt, ReturnStmt, ExprStmt, VarDeclStmt,
              VarDeclGroupStmt, NamespaceDeclStmt, TypedefDeclStmt, EnumDeclStmt, FuncdefDeclStmt, FuncDeclStmt,
              ClassDeclStmt, VoidExpr, NumberExpr, StringExpr, IdentifierExpr, MemberAccessExpr, CallExpr, UnaryExpr,
              PostfixExpr, BinaryExpr, ConditionalExpr, IndexExpr, CastExpr, LambdaExpr, ListDefaultExpr,
              ArrayLiteralExpr>;

// One node of every class, and for each target class whether node_cast and
// dynamic_cast agree on every node, for const and mutable pointers.
template <class Target>
void expect_casts_agree(const std::vector<std::unique_ptr<ASTNode>>& nodes) {
    for (const std::unique_ptr<ASTNode>& node : nodes) {
        ASTNode* mutable_node = node.get();
        const ASTNode* const_node = node.get();
        // A mismatch must give null on both sides; the kind's number tells which node failed.
        EXPECT_EQ(node_cast<Target>(mutable_node), dynamic_cast<Target*>(mutable_node)) << static_cast<int>(node->kind);
        EXPECT_EQ(node_cast<const Target>(const_node), dynamic_cast<const Target*>(const_node))
            << static_cast<int>(node->kind);
    }
}

template <class... Classes>
void expect_casts_agree_for_all(ClassList<Classes...>) {
    std::vector<std::unique_ptr<ASTNode>> nodes;
    (nodes.push_back(std::make_unique<Classes>()), ...);
    // This constructor passes the kind itself, apart from the default one.
    nodes.push_back(std::make_unique<StringExpr>("text"));
    (expect_casts_agree<Classes>(nodes), ...);
    // These bases have no node_kind: Stmt and Expr test the kind's range, ASTNode accepts any
    // kind.
    expect_casts_agree<Stmt>(nodes);
    expect_casts_agree<Expr>(nodes);
    expect_casts_agree<ASTNode>(nodes);
}

TEST(NodeKind, NodeCastAgreesWithTheClassOfEveryNode) {
    expect_casts_agree_for_all(NodeClasses{});
    // A typed pointer, as node_cast cannot deduce its source class from a bare nullptr.
    ASTNode* none = nullptr;
    EXPECT_EQ(node_cast<CallExpr>(none), nullptr);
}

} // namespace
} // namespace ZOQ::Compiler
