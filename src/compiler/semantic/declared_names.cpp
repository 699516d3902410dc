/*
 * Collects the qualified names that a tree of statements declares, and writes parameter defaults
 * as script text. The collection goes down into namespaces but not into class bodies, and it
 * reports nothing: clashes are left to the code that reads the names. The default text is built by
 * recursion over a few kinds of expression, and the others go to emit_expression_text.
 */
#include "semantic/declared_names.h"

#include "frontend/ast.h"
#include "semantic/compilation_model.h"
#include "semantic/expression_text.h"
#include "semantic/scoped_lookup.h"

namespace ZOQ::Compiler {
namespace {

// `kind` is the word a name conflict gives: "a class", "an interface", "a funcdef", "a named type".
void add_type_name(CompilationModel& model, const std::string& scope, const std::string& name, const char* kind) {
    if (name.empty()) return;
    const std::string qualified = join_scoped_name(scope, name);
    // The first kind stays when a name is declared twice: after class A, an enum A leaves "a
    // class" in place.
    model.declared_type_names.emplace(qualified, kind);
    // This set takes the bare name: Color in namespace N is entered here as Color, but as N::Color
    // in the other two.
    if (!scope.empty()) model.namespaced_type_names.insert(name);
    model.declared_names.insert(qualified);
}

} // namespace

void collect_declared_names(const StatementList& statements, const std::string& scope, CompilationModel& model) {
    for (const auto& statement : statements) {
        const Stmt* node = statement.get();
        if (const auto* space = node_cast<const NamespaceDeclStmt>(node)) {
            const std::string qualified = join_scoped_name(scope, space->name);
            model.declared_names.insert(qualified);
            // A namespace may be opened several times, and is collected again when its own
            // statements are declared. Names that are already present stay as they are.
            model.namespace_names.insert(qualified);
            collect_declared_names(space->members, qualified, model);
        } else if (const auto* declared_class = node_cast<const ClassDeclStmt>(node)) {
            add_type_name(model, scope, declared_class->name,
                          declared_class->is_interface ? "an interface" : "a class");
        } else if (const auto* declared_enum = node_cast<const EnumDeclStmt>(node)) {
            // Enumerators belong to the level around the enum, not to the enum: Red of Color in
            // namespace N is entered as N::Red.
            for (const Enumerator& value : declared_enum->values)
                model.declared_names.insert(join_scoped_name(scope, value.name));
            add_type_name(model, scope, declared_enum->name, "a named type");
        } else if (const auto* funcdef = node_cast<const FuncdefDeclStmt>(node)) {
            add_type_name(model, scope, funcdef->name, "a funcdef");
        } else if (const auto* type_alias = node_cast<const TypedefDeclStmt>(node)) {
            add_type_name(model, scope, type_alias->alias_name, "a named type");
        } else if (const auto* function = node_cast<const FuncDeclStmt>(node)) {
            model.declared_names.insert(join_scoped_name(scope, function->name));
        } else if (const auto* variable = node_cast<const VarDeclStmt>(node)) {
            model.declared_names.insert(join_scoped_name(scope, variable->name));
        } else if (const auto* group = node_cast<const VarDeclGroupStmt>(node)) {
            for (const auto& member : group->declarations)
                model.declared_names.insert(join_scoped_name(scope, member->name));
        }
    }
}

std::string default_value_text(const Expr* expression) {
    if (!expression) return {};
    if (node_cast<const VoidExpr>(expression)) return "void";
    // A null literal can arrive as a number node with the text nullptr, and is turned back into
    // the script's word.
    if (const auto* number = node_cast<const NumberExpr>(expression))
        return number->text == "nullptr" ? "null" : number->text;
    // No quotes are added, so the string "a" and the identifier a give the same text;
    // quoted_default_value_text is there for callers that must tell them apart.
    if (const auto* string = node_cast<const StringExpr>(expression)) return string->value;
    if (const auto* identifier = node_cast<const IdentifierExpr>(expression))
        return identifier->name == "nullptr" || identifier->name == "null" ? "null" : identifier->name;
    if (const auto* unary = node_cast<const UnaryExpr>(expression)) {
        // A plus or an @ leaves no trace in the text: +1 gives 1 and @item gives item.
        if (unary->op == TokenKind::plus || unary->op == TokenKind::at) return default_value_text(unary->operand.get());
        if (unary->op == TokenKind::minus) return "-" + default_value_text(unary->operand.get());
        if (unary->op == TokenKind::bang) return "!" + default_value_text(unary->operand.get());
    }
    if (const auto* access = node_cast<const MemberAccessExpr>(expression)) {
        // The object's text is built first, so Red of Color in N gives N::Color::Red. If the
        // object has no text, the member stands alone.
        const std::string object = default_value_text(access->object.get());
        return object.empty() ? access->member : object + "::" + access->member;
    }
    return emit_expression_text(expression);
}

std::string quoted_default_value_text(const Expr* expression) {
    // Only a string that is the whole default is quoted; one inside a larger expression is not
    // handled here.
    if (const auto* string = node_cast<const StringExpr>(expression)) return "\"" + string->value + "\"";
    return default_value_text(expression);
}

} // namespace ZOQ::Compiler
