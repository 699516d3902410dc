/*
 * Searches the declaration index for code that provably works on numbers alone, by walking each
 * body against a list of permitted statement and expression kinds. One search settles which
 * methods can be called without holding a handle, and judges by method name across all classes.
 * The other picks out global functions that recurse on numbers, and gathers their tail calls, a
 * free name for the body and the line it stands on. A kind that is not listed is refused, so a new
 * one stays excluded until it is added. The recursions found point into the index, which must
 * outlive them and stay unchanged.
 */
#include "backend/number_bodies.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>

#include "backend/declaration_index.h"
#include "frontend/cpp_identifier.h"
#include "semantic/scoped_lookup.h"

namespace ZOQ::Compiler {
namespace {

// `void` passes too: keep_free relies on that for methods that return nothing, and
// numbers_in_and_out has to exclude it separately.
bool is_number(const IRTypeRef& type) {
    return !type.is_handle && !type.is_array && type.reference == 0 && is_primitive_type_name(type.name);
}

// Reads and arithmetic on numbers: nothing that calls (but `self`, when given), makes an object or
// stores a handle. A name may stand for an object (`this`, a field holding one), which reading it
// leaves as it is.
bool works_on_numbers(const IrExpression& expression, const IrFunction* self = nullptr) {
    // A node of a permitted kind may still carry a call or conversion in these fields, so they are
    // tested before the kind.
    if (!expression.accessor_call.empty() || !expression.setter_call.empty() || !expression.conversion.empty() ||
        !expression.conversion_method.empty() || !expression.reference_cast_method.empty())
        return false;
    switch (expression.kind) {
    // The type is not checked here; the surroundings refuse an object that is used as a value.
    // `return this` fails on the method's return type, and `A@ other = next` on the variable's
    // type.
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
        // The object operand goes through this same function below, so in `a.b.c` the inner `a.b`
        // must itself be a number, and a chain through an object field is refused.
        if (expression.member->is_scope_access || !is_number(expression.type)) return false;
        break;
    case ir_call:
        // Without `self` every call is refused. With it, is_self_call has already vetted the
        // callee and made sure that operand 0 exists, so only the arguments from operand 1 on
        // remain to be checked.
        if (!self || !is_self_call(expression, *self)) return false;
        return std::all_of(expression.operands.begin() + 1, expression.operands.end(),
                           [self](const IrExpression& argument) { return works_on_numbers(argument, self); });
    default:
        return false;
    }
    return std::all_of(expression.operands.begin(), expression.operands.end(),
                       [self](const IrExpression& operand) { return works_on_numbers(operand, self); });
}

bool works_on_numbers(const IrStatement& statement, const IrFunction* self = nullptr) {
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
        // `int s = 0` passes, and its initial value is checked with the other expressions below.
        // `string s` fails on its type even if it is never used.
        if (!is_number(statement.type) || statement.has_arguments()) return false;
        break;
    default:
        return false;
    }
    const auto expression_ok = [self](const IrExpression& expression) { return works_on_numbers(expression, self); };
    const auto statement_ok = [self](const IrStatement& child) { return works_on_numbers(child, self); };
    return std::all_of(statement.expressions.begin(), statement.expressions.end(), expression_ok) &&
           std::all_of(statement.children.begin(), statement.children.end(), statement_ok);
}

// A method that runs (a body that is not abstract) and cannot drop a handle.
bool keep_free(const IrFunction& method) {
    // An abstract method has no body to run, so it must not spoil its name: whatever implements it
    // is an entry of its own and is judged there.
    if (method.is_abstract || method.model_abstract) return true;
    // These bodies are either not available in lowered form or not ordinary script methods, so
    // nothing can be concluded from walking them. This test must come before the body is read.
    if (!method.body_lowered || method.native_body || method.is_import || method.provided_by_library ||
        method.model_from_plugin || method.is_constructor || method.is_destructor)
        return false;
    for (const IrParameter& parameter : method.model_parameters)
        if (!is_number(parameter.type)) return false;
    return is_number(method.model_return_type) && works_on_numbers(method.body);
}

// Parameters with defaults are refused, so `int f(int n, int k = 1)` does not qualify even when
// each call passes both.
bool numbers_in_and_out(const IrFunction& function) {
    for (const IrParameter& parameter : function.model_parameters)
        if (!is_number(parameter.type) || parameter.has_default) return false;
    return is_number(function.model_return_type) && function.model_return_type.name != "void";
}

bool calls_itself(const IrExpression& expression, const IrFunction& function) {
    if (expression.kind == ir_call && is_self_call(expression, function)) return true;
    return std::any_of(expression.operands.begin(), expression.operands.end(),
                       [&](const IrExpression& operand) { return calls_itself(operand, function); });
}

bool calls_itself(const IrStatement& statement, const IrFunction& function) {
    return std::any_of(statement.expressions.begin(), statement.expressions.end(),
                       [&](const IrExpression& expression) { return calls_itself(expression, function); }) ||
           std::any_of(statement.children.begin(), statement.children.end(),
                       [&](const IrStatement& child) { return calls_itself(child, function); });
}

// The calls of itself that a returned value ends with: a branch of a conditional, and the operand
// of + - * that runs last.
void add_tail_calls(const IrExpression& value, const IrFunction& function, std::set<const IrExpression*>& calls) {
    // The arguments are not searched: in `return f(f(n - 1))` only the outer call is a tail call.
    if (value.kind == ir_call && is_self_call(value, function)) calls.insert(&value);
    if (value.kind == ir_conditional && value.operands.size() == 3) {
        // Operand 0 is the condition, which runs before either branch and so can never be last.
        add_tail_calls(value.operands[1], function, calls);
        add_tail_calls(value.operands[2], function, calls);
    }
    const TokenKind op = value.binary->operator_token;
    // In `f(n - 1) + f(n - 2)` only the right call counts, and in `f(n - 1) * 2` none does.
    // Division is left out because it can still fail after its right operand has returned.
    if (value.kind == ir_binary && value.operands.size() == 2 && value.binary->ordered_operands &&
        (op == TokenKind::plus || op == TokenKind::minus || op == TokenKind::star))
        add_tail_calls(value.operands[1], function, calls);
}

void add_tail_calls(const IrStatement& statement, const IrFunction& function, std::set<const IrExpression*>& calls) {
    // Only returned values count: `int k = f(n - 1); return k * 2;` yields no tail call.
    if (statement.kind == ir_return && !statement.expressions.empty())
        add_tail_calls(statement.expressions.front(), function, calls);
    for (const IrStatement& child : statement.children) add_tail_calls(child, function, calls);
}

// The one line that the statements within `statement` stand on: 0 when there is none yet, -1 when
// they stand on several.
int32_t only_line(const IrStatement& statement, int32_t line = 0) {
    for (const IrStatement& child : statement.children) {
        if (child.line > 0 && line != child.line) line = line == 0 ? child.line : -1;
        if (line >= 0) line = only_line(child, line);
        if (line < 0) return -1;
    }
    return line;
}

// How many functions of the index bear each name.
std::unordered_map<std::string_view, size_t> name_counts(const DeclarationIndex& index) {
    // The keys view the names held by the index, so the map is valid only as long as the index is
    // unchanged. Methods are counted along with global functions.
    std::unordered_map<std::string_view, size_t> counts;
    for (const IrFunction& function : index.functions) counts[function.name]++;
    return counts;
}

bool is_numeric_recursion(const IrFunction& function, const std::unordered_map<std::string_view, size_t>& names) {
    if (function.is_method || function.internal || function.is_import || function.native_body ||
        function.provided_by_library || function.model_from_plugin || !function.body_lowered ||
        !function.stack_profile.empty() || function.name == "main" || !function.cpp_name.empty() ||
        function.scope_declaration.empty() || !numbers_in_and_out(function))
        return false;
    for (const LoweredParameter& parameter : function.parameters)
        if (parameter.name.empty()) return false;
    // The count must come from the same index, or at() would throw. Demanding 1 rules out
    // overloads, and also a method anywhere that shares the name, so that the name alone
    // identifies the function.
    return names.at(function.name) == 1 && calls_itself(function.body, function) &&
           works_on_numbers(function.body, &function);
}

} // namespace

// Besides the name, every detail that would alter how the arguments are passed must be absent. The
// operand count is the callee plus one for each parameter, so a call that leaves out an argument
// does not match.
bool is_self_call(const IrExpression& call, const IrFunction& function) {
    if (call.kind != ir_call || call.operands.empty()) return false;
    const IrExpression& callee = call.operands.front();
    const CallDetails& details = *call.call;
    return callee.kind == ir_identifier && callee.text == function.name && !callee.identifier->local_variable &&
           callee.accessor_call.empty() &&
           (details.function_name.empty() || details.function_name == "::" + to_cpp_identifier(function.name)) &&
           details.fixed_call_text.empty() && details.argument_order.empty() && details.default_arguments.empty() &&
           details.default_texts.empty() && details.factory_declaration.empty() && !details.handle_construction &&
           !details.list_construction && !details.ordered_arguments && !details.init_explicit_fields &&
           details.discarded_operands.empty() &&
           std::all_of(details.argument_wrappers.begin(), details.argument_wrappers.end(),
                       [](const std::string& wrapper) { return wrapper.empty(); }) &&
           std::none_of(details.out_parameters.begin(), details.out_parameters.end(), [](bool out) { return out; }) &&
           call.operands.size() == function.model_parameters.size() + 1;
}

NumericRecursions find_numeric_recursions(const DeclarationIndex& index, const std::set<std::string>& script_names) {
    NumericRecursions found;
    // Starts from the script's names and grows with each body name chosen, which keeps later
    // bodies clear of earlier ones.
    std::set<std::string> taken = script_names;
    const std::unordered_map<std::string_view, size_t> names = name_counts(index);
    for (const IrFunction& function : index.functions) {
        if (!is_numeric_recursion(function, names)) continue;
        NumericRecursion& recursion = found[&function];
        recursion.function = &function;
        // If the script already uses "__zoq_recursion_f" and "__zoq_recursion_f_", the loop below
        // settles on "__zoq_recursion_f__".
        std::string name = "__zoq_recursion_" + to_cpp_identifier(function.name);
        while (!taken.insert(name).second) name += "_";
        recursion.body_name = name;
        add_tail_calls(function.body, function, recursion.tail_calls);
        // Turns the -1 for several lines into 0, so callers see one value for "no single line".
        recursion.line = std::max(only_line(function.body), 0);
    }
    return found;
}

KeepFreeMethods find_keep_free_methods(const DeclarationIndex& index) {
    // Both sets hold bare method names, without the class: one unsuitable body puts the name in
    // `kept` and disqualifies it everywhere. This covers overrides, which a call through a base
    // handle may reach, and overloads.
    std::set<std::string> free, kept;
    for (const IrFunction& function : index.functions)
        if (function.is_method) (keep_free(function) ? free : kept).insert(function.name);
    KeepFreeMethods found;
    // A second pass is needed because `kept` is complete only after every method has been judged.
    // Entries go under the declaring class, so a derived class gets none for a method it merely
    // inherits.
    for (const IrFunction& function : index.functions)
        if (function.is_method && free.count(function.name) && !kept.count(function.name))
            found.methods.insert({function.owner_class, function.name});
    return found;
}

} // namespace ZOQ::Compiler
