/*
 * Finds the methods whose calls cannot drop a handle by walking their lowered bodies against an
 * allow list: a statement or expression kind not named in the switches disqualifies the method.
 * Each method is first judged alone. The verdicts are then joined by bare method name across the
 * whole index, so one failing method rules out its name in every class. The result pairs the
 * declaring class with the name.
 */
#include "backend/keep_free_methods.h"

#include <algorithm>

#include "backend/declaration_index.h"
#include "semantic/scoped_lookup.h"

namespace ZOQ::Compiler {
namespace {

bool is_number(const IRTypeRef& type) {
    return !type.is_handle && !type.is_array && type.reference == 0 && is_primitive_type_name(type.name);
}

// Reads and arithmetic on numbers: nothing that calls, makes an object or stores a handle. A name
// may stand for an object (`this`, a field holding one), which reading it leaves as it is.
bool works_on_numbers(const IrExpression& expression) {
    // Any of these texts turns a node that looks like a plain read into a call or a conversion, so
    // they are tested before the kind.
    if (!expression.accessor_call.empty() || !expression.setter_call.empty() || !expression.conversion.empty() ||
        !expression.reference_cast_method.empty())
        return false;
    switch (expression.kind) {
    case ir_identifier:
        break;
    case ir_number:
    case ir_unary:
    case ir_binary:
    case ir_postfix:
    case ir_conditional:
    case ir_cast:
        if (!is_number(expression.type)) return false;
        break;
    case ir_member_access:
        if (expression.member->is_scope_access || !is_number(expression.type)) return false;
        break;
    default:
        return false;
    }
    return std::all_of(expression.operands.begin(), expression.operands.end(), works_on_numbers);
}

bool works_on_numbers(const IrStatement& statement) {
    switch (statement.kind) {
    case ir_empty:
    case ir_block:
    case ir_expression:
    case ir_if:
    case ir_while:
    case ir_do_while:
    case ir_for:
    case ir_return:
    case ir_break:
    case ir_continue:
        break;
    case ir_variable:
        if (!is_number(statement.type) || statement.has_arguments()) return false;
        break;
    default:
        return false;
    }
    const auto expression_ok = [](const IrExpression& expression) { return works_on_numbers(expression); };
    const auto statement_ok = [](const IrStatement& child) { return works_on_numbers(child); };
    return std::all_of(statement.expressions.begin(), statement.expressions.end(), expression_ok) &&
           std::all_of(statement.children.begin(), statement.children.end(), statement_ok);
}

// A method that runs (a body that is not abstract) and cannot drop a handle.
bool keep_free(const IrFunction& method) {
    // An abstract method has no body to judge, so it passes and leaves the verdict on its name to
    // the methods that implement it.
    if (method.is_abstract || method.model_abstract) return true;
    if (!method.body_lowered || method.native_body || method.is_import || method.provided_by_library ||
        method.model_from_plugin || method.is_constructor || method.is_destructor)
        return false;
    for (const IrParameter& parameter : method.model_parameters)
        if (!is_number(parameter.type)) return false;
    return is_number(method.model_return_type) && works_on_numbers(method.body);
}

} // namespace

KeepFreeMethods find_keep_free_methods(const DeclarationIndex& index) {
    std::set<std::string> free, kept;
    // Overloads and overrides share one name: with m() free and m(int) calling print, "m" lands in
    // both sets and is left out below.
    for (const IrFunction& function : index.functions)
        if (function.is_method) (keep_free(function) ? free : kept).insert(function.name);
    KeepFreeMethods found;
    for (const IrFunction& function : index.functions)
        if (function.is_method && free.count(function.name) && !kept.count(function.name))
            found.methods.insert({function.owner_class, function.name});
    return found;
}

} // namespace ZOQ::Compiler
