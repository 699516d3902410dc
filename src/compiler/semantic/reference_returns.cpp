/*
 * Decides whether the expression of a return statement may be returned by reference, and reports
 * the reason when it may not. check_return_reference first asks reference_return_problem for a
 * code, where 0 means no problem and any other value selects a message. That function strips
 * conditionals and assignments and leaves the remaining expression to problem_of. Only after a 0
 * are conditionals marked as yielding references and the types compared. The facts come from the
 * recorded expression results, so the expression must have been analysed before.
 */
#include "semantic/reference_returns.h"

#include "frontend/ast.h"
#include "frontend/operator_table.h"
#include "semantic/analysis_context.h"
#include "semantic/compilation_model.h"
#include "semantic/scoped_lookup.h"
#include "semantic/script_type_name.h"
#include "semantic/type_predicates.h"

namespace ZOQ::Compiler {
namespace {

bool primitive_like(const SemanticType& type, const CompilationModel& model) {
    // The flags are tested before the name, so a handle or an array counts as an object whatever
    // its name is.
    return !type.is_handle && !type.is_array && (is_primitive_type_name(type.name) || is_enum_type(type, model));
}

// 2 for an object value, 1 for a primitive one: neither can be referred to.
int32_t temporary_value(bool primitive) { return primitive ? 1 : 2; }

// A field held by value in this, through a chain of member accesses that passes no handle.
bool field_of_this(const Expr* expression, const CompilationModel& model) {
    const ExprResult* result = model.expression_results.find(expression);
    if (!result || result->kind != symbol_member_field) return false;
    // The walk goes from the last member towards the root. For "a.b", the object a must itself be
    // a field held by value; if a is a handle, b lives in another object and the answer is false.
    // Whether the outermost expression is a handle is not tested here, so callers look at that
    // themselves.
    while (const auto* access = node_cast<const MemberAccessExpr>(expression)) {
        if (access->is_scope_access) return false;
        expression = access->object.get();
        if (const auto* self = node_cast<const IdentifierExpr>(expression); self && self->name == "this") return true;
        const ExprResult* object = model.expression_results.find(expression);
        if (!object || object->kind != symbol_member_field || object->type.is_handle) return false;
    }
    // The chain may also start with a field named without "this". A root of another form, such as
    // a call or an index, does not qualify.
    return node_cast<const IdentifierExpr>(expression) != nullptr;
}

int32_t problem_of(const Expr& expression, const ExprResult& result, const CompilationModel& model) {
    const bool p = primitive_like(result.type, model);
    // A get accessor that returns a value gives a temporary (which the interpreter returns dangling).
    if (result.kind == symbol_property) return result.type.reference == reference_none ? temporary_value(p) : 0;
    if (const auto* identifier = node_cast<const IdentifierExpr>(&expression)) {
        if (identifier->name == "true" || identifier->name == "false") return 1;
        switch (result.kind) {
        case symbol_local:
            return identifier->name == "this" ? 0 : temporary_value(p);
        case symbol_parameter:
            // An object parameter cannot be returned by reference however it was passed. A
            // primitive one can, but only if it was passed by reference.
            return !p ? 2 : result.type.reference == reference_none ? 1 : 0;
        case symbol_global:
            // Of the globals only a primitive constant is refused.
            return p && result.type.is_const ? 1 : 0;
        case symbol_enum_value:
            return 1;
        default:
            return 0;
        }
    }
    if (const auto* access = node_cast<const MemberAccessExpr>(&expression)) {
        if (access->is_scope_access) {
            if (result.kind == symbol_enum_value) return 1;
            return result.kind == symbol_global && p && result.type.is_const ? 1 : 0;
        }
        // A member is refused when its chain starts at a local object, which is gone after the
        // return.
        return root_is_local_object(access->object.get(), model) ? 3 : 0;
    }
    if (const auto* index = node_cast<const IndexExpr>(&expression)) {
        if (index->indexed_property) return 0;
        if (root_is_local_object(index->object.get(), model)) return 3;
        // An element of a container this holds by value stays while the method runs.
        const ExprResult* object = model.expression_results.find(index->object.get());
        // A container that is neither local nor held by value in this, such as a global one or one
        // reached through a handle, gives code 4 for its elements.
        return field_of_this(index->object.get(), model) && object && !object->type.is_handle ? 0 : 4;
    }
    if (const auto* call = node_cast<const CallExpr>(&expression)) {
        // A call that returns by value gives a temporary. One that returns a reference is refused
        // only when it is a method called on a local object, as the reference may lead into that
        // object.
        if (result.type.reference == reference_none) return temporary_value(p);
        const auto* callee = node_cast<const MemberAccessExpr>(call->callee.get());
        if (!callee || callee->is_scope_access) return 0;
        return root_is_local_object(callee->object.get(), model) ? 3 : 0;
    }
    // Assignments were already replaced by their left side in reference_return_problem, so what
    // arrives here computes a new value.
    if (node_cast<const BinaryExpr>(&expression)) return temporary_value(p);
    if ((node_cast<const UnaryExpr>(&expression) || node_cast<const PostfixExpr>(&expression) ||
         node_cast<const CastExpr>(&expression)) &&
        !result.assignable)
        return temporary_value(p);
    return 0;
}

// Marks the conditional and any conditional nested directly in its branches; other expressions end
// the descent.
void flag_reference_conditionals(Expr* expression) {
    auto* conditional = node_cast<ConditionalExpr>(expression);
    if (!conditional) return;
    conditional->yields_reference = true;
    flag_reference_conditionals(conditional->when_true.get());
    flag_reference_conditionals(conditional->when_false.get());
}

// The type is taken by value, so the caller's record stays unchanged.
SemanticType without_reference(SemanticType type, bool clear_const) {
    type.reference = reference_none;
    if (clear_const) type.is_const = false;
    return type;
}

} // namespace

int32_t reference_return_problem(const Expr* expression, const CompilationModel& model) {
    while (expression) {
        if (node_cast<const NumberExpr>(expression)) return 1;
        if (const auto* conditional = node_cast<const ConditionalExpr>(expression)) {
            // A literal string chosen by a conditional is a temporary copy.
            for (const Expr* branch : {conditional->when_true.get(), conditional->when_false.get()})
                if (node_cast<const StringExpr>(branch)) return 2;
            // The true branch is judged by recursion and its problem is reported first; the false
            // branch goes on in the loop.
            const int32_t code = reference_return_problem(conditional->when_true.get(), model);
            if (code != 0) return code;
            expression = conditional->when_false.get();
            continue;
        }
        const auto* binary = node_cast<const BinaryExpr>(expression);
        if (!binary || !is_assignment_operator(binary->op)) break;
        // An assignment refers to its left side, so "a = b" is judged as "a".
        expression = binary->left.get();
    }
    if (!expression) return 0;
    const ExprResult* result = model.expression_results.find(expression);
    // An expression without a recorded type gives no problem here, and check_return_reference then
    // ends without a message.
    return result && result->has_type ? problem_of(*expression, *result, model) : 0;
}

// Follows members and indexes down to the root, so "a.b[i].c" is judged by a. The root must be a
// local or a parameter that is a handle, an array or another object; primitives, enums, "this" and
// roots that are not identifiers give false.
bool root_is_local_object(const Expr* expression, const CompilationModel& model) {
    for (;;) {
        if (const auto* access = node_cast<const MemberAccessExpr>(expression)) {
            if (access->is_scope_access) return false;
            expression = access->object.get();
        } else if (const auto* index = node_cast<const IndexExpr>(expression)) {
            expression = index->object.get();
        } else {
            break;
        }
    }
    const auto* identifier = node_cast<const IdentifierExpr>(expression);
    if (!identifier || identifier->name == "this") return false;
    const ExprResult* result = model.expression_results.find(identifier);
    if (!result || (result->kind != symbol_local && result->kind != symbol_parameter)) return false;
    const SemanticType& type = result->type;
    return type.is_handle || type.is_array || (!is_primitive_type_name(type.name) && !is_enum_type(type, model));
}

void check_return_reference(ReturnStmt& statement, const SemanticType& return_type, bool const_method,
                            CompilationModel& model) {
    // The position in this table is the code from reference_return_problem, so the order must
    // match the codes 1 to 4.
    static const char* const messages[] = {
        "",
        "Not a valid reference",
        "Can't return reference to local value.",
        "Resulting reference cannot be returned. The expression uses objects that during cleanup may invalidate it.",
        "Resulting reference cannot be returned. There are deferred arguments that may invalidate it.",
    };
    const auto report = [&](std::string message) {
        report_error(model, statement.file.str(), statement.line, statement.column, std::move(message));
    };
    const int32_t code = reference_return_problem(statement.value.get(), model);
    if (code != 0) return report(messages[code]);
    flag_reference_conditionals(statement.value.get());
    const ExprResult* result = statement.value ? model.expression_results.find(statement.value.get()) : nullptr;
    if (!result || !result->has_type) return;
    SemanticType value = result->type;
    const bool literal = node_cast<const StringExpr>(statement.value.get()) != nullptr;
    // A string literal is always const, and a const method sees the fields of its object as const,
    // although their recorded type does not say so.
    if (literal || (const_method && field_of_this(statement.value.get(), model))) value.is_const = true;
    // A handle's const is its object's: a reference to a handle of the other constness is of another type.
    if (script_type_name(without_reference(value, true)) == script_type_name(without_reference(return_type, true)) &&
        !(value.is_const && !return_type.is_const) && !(value.is_handle && value.is_const != return_type.is_const))
        return;
    // The names were compared without const, which is judged separately: an int may be returned as
    // "const int&", but a const int may not be returned as "int&". The message keeps const on both
    // types so that such a difference is visible.
    report("Can't implicitly convert from '" + script_type_name(without_reference(value, false)) +
           (literal ? "" : "&") + "' to '" + script_type_name(without_reference(return_type, false)) + "&'.");
}

} // namespace ZOQ::Compiler
