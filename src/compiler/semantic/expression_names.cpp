/*
 * Reads names straight from the syntax tree, with no lookup of what they mean.
 */
#include "semantic/expression_names.h"

#include "frontend/ast.h"

namespace ZOQ::Compiler {

std::string expression_scoped_name(const Expr* expression) {
    if (const auto* identifier = node_cast<const IdentifierExpr>(expression)) {
        const std::string& name = identifier->name;
        return name.starts_with("::") ? name.substr(2) : name;
    }
    const auto* access = node_cast<const MemberAccessExpr>(expression);
    if (!access || !access->is_scope_access) return {};
    // Recursion builds the qualifier first: for a::b::C the object gives "a::b", then "::C" is
    // appended. An object without a name leaves the member alone.
    const std::string object = expression_scoped_name(access->object.get());
    return object.empty() ? access->member : object + "::" + access->member;
}

// Follows "." as well as "::", so a::b.c gives a.
const IdentifierExpr* leftmost_identifier(const Expr* expression) {
    while (const auto* access = node_cast<const MemberAccessExpr>(expression)) expression = access->object.get();
    return node_cast<const IdentifierExpr>(expression);
}

} // namespace ZOQ::Compiler
