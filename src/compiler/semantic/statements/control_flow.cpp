/*
 * Works out how control can leave a statement and checks the values that return statements give
 * back. The exit flags form a bit set built from the inside out: statement_exit_flags and
 * statements_exit_flags call each other, while loops and switches absorb the exits that end inside
 * them. check_return_values descends through the same kinds of nested statements and passes each
 * return to check_return. That function reads the types recorded in model.expression_results, so
 * the expressions must have been analysed before. The remaining functions answer separate
 * questions about scopes, constants and newly constructed objects.
 */
#include "semantic/statements/control_flow.h"

#include "frontend/operator_table.h"
#include "semantic/expressions/identifier_text.h"
#include "semantic/expressions/implicit_conversion.h"

#include "frontend/ast.h"
#include "semantic/analysis_context.h"
#include "semantic/call_utilities.h"
#include "semantic/compilation_model.h"
#include "semantic/conversion_cost.h"
#include "semantic/numeric_types.h"
#include "semantic/scoped_lookup.h"
#include "semantic/script_type_name.h"
#include "semantic/statement_flow.h"
#include "semantic/type_predicates.h"
#include "semantic/type_text_utilities.h"

namespace ZOQ::Compiler {
namespace {

// Break and continue in the body end at the loop, so just the return flag passes outwards. The
// condition is not looked at: `while (true) { return; }` still counts as able to complete.
int32_t loop_flags(const Stmt* body) { return exit_completes | (statement_exit_flags(body) & exit_returns); }

// The cases are visited from last to first so that `carried` holds the exits of entering at the
// current case, falling through included. For `case 1: default: return;` the default gives
// returns, the empty case 1 completes and takes that over, and the result is returns alone. With
// `case 1: break; default: return;` the break turns into completes, giving completes and returns.
int32_t switch_exit_flags(const SwitchStmt& statement) {
    if (statement.cases.empty()) return exit_completes;
    int32_t carried = exit_completes;
    int32_t all = 0;
    bool has_default = false;
    for (auto entry = statement.cases.rbegin(); entry != statement.cases.rend(); ++entry) {
        const int32_t flags = statements_exit_flags(entry->statements);
        // A case that can complete runs on into the next one, so the flags carried from there are
        // added in place of its own exit_completes. One that cannot complete replaces them.
        carried = (flags & exit_completes) ? (carried | (flags & ~exit_completes)) : flags;
        all |= carried;
        if (!entry->value) has_default = true;
    }
    // Without a default the value may match no case, and a break lands just behind the switch;
    // either way the switch can complete. The break flag is then removed, while returns and
    // continues pass on to the enclosing statement.
    return ((!has_default || (all & exit_breaks)) ? exit_completes : 0) | (all & ~exit_breaks);
}

// The integer and real operators of a constant expression.
bool is_constant_operator(TokenKind op) {
    // The test depends on the order of the OperatorClass enumerators: a class inserted between
    // bit_or and power would count as constant too.
    const OperatorClass precedence = operator_class(op);
    return precedence >= OperatorClass::bit_or && precedence <= OperatorClass::power;
}

// A function's name returned as a value: only a funcdef handle takes it. True when reported.
bool report_returned_function(const ReturnStmt& statement, const ExprResult& value, const SemanticType& type,
                              CompilationModel& model) {
    // A method is tested first because its message names the type of its object instead of the
    // function type.
    const bool method = names_method_value(statement.value.get(), value);
    if (!method && !names_function(statement.value.get(), value)) return false;
    const ClassInfo* funcdef = type.is_handle && !type.is_array ? lookup_scoped_name(model, type.name, "") : nullptr;
    if (funcdef && funcdef->is_funcdef) return false;
    const std::string target = script_type_name(type);
    // A method without its call stands for its object.
    if (method) {
        // The static_cast requires that names_method_value accepts member accesses alone; if it is
        // widened, this line has to change with it.
        const Expr* object = static_cast<const MemberAccessExpr*>(statement.value.get())->object.get();
        const ExprResult* owner = model.expression_results.find(object);
        report_error(model, statement.file.str(), statement.line, statement.column,
                     "No conversion from '" + (owner && owner->has_type ? script_type_name(owner->type) : "") +
                         "' to '" + target + "' available.");
        return true;
    }
    // A primitive target is reported at the return statement, any other target at the returned
    // expression, and the wording differs too.
    if (!type.is_handle && !type.is_array && is_primitive_type_name(type.name))
        report_error(model, statement.file.str(), statement.line, statement.column,
                     "No conversion from '$func@const' to '" + target + "' available.");
    else
        report_error(model, statement.value->file.str(), statement.value->line, statement.value->column,
                     "Can't implicitly convert from '$func@const' to '" + target + "'.");
    return true;
}

void check_return(const ReturnStmt& statement, const SemanticType& declared, CompilationModel& model) {
    annotate_array_literal(declared, statement.value.get(), model);
    read_string_elements_as_bytes(statement.value.get(), declared, model);
    // The two calls above are also made for a return without a value and for a reference type; the
    // checks and rewrites below are not.
    if (!statement.value || declared.reference != reference_none) return;
    const ExprResult* found = model.expression_results.find(statement.value.get());
    // A value without a recorded type is not judged here. Function names are dealt with before the
    // conversions, since their messages differ and a reported one must not get a second.
    if (!found || !found->has_type || report_returned_function(statement, *found, declared, model)) return;
    share_value_into_handle(statement.value.get(), declared, model);
    dereference_array_handle(statement.value.get(), *found, declared);
    // A typedef is returned as the type it names.
    ExprResult returned = *found;
    // The typedef is resolved in a copy, so the result stored in the model keeps the type as
    // written.
    returned.type = through_typedef(found->type, model);
    const SemanticType type = through_typedef(declared, model);
    const SemanticType& value = returned.type;
    if (type.name == "void") return;
    const bool plain_target = !type.is_handle && !type.is_array;
    if (value.name == "void" && !value.is_handle && !value.is_array) {
        // A call without a value returns nothing: a number or an enum has no conversion from it, a
        // string, handle, array or object no implicit one.
        if (plain_target && (is_primitive_type_name(type.name) || is_enum_type(type, model))) {
            report_error(model, statement.file.str(), statement.line, statement.column,
                         "No conversion from 'void' to '" + script_type_name(type) + "' available.");
        } else {
            const SourcePosition at = expression_start_position(statement.value.get());
            report_error(model, statement.value->file.str(), at.line, at.column,
                         "Can't implicitly convert from 'void' to '" + script_type_name(type) + "'.");
        }
        return;
    }
    // A ref holds a handle of an object, which no number, bool or string has.
    if (type.name == "ref" && !type.is_array && ref_cannot_hold(returned, model)) {
        const SourcePosition at = expression_start_position(statement.value.get());
        report_error(model, statement.value->file.str(), at.line, at.column,
                     "Object handle is not supported for this type");
        return;
    }
    std::string shown;
    // An enum is neither a string nor a primitive, so without this flag an enum returned as a
    // string would take the other branch and leave it without a message.
    const bool enum_into_string = type.name == "string" && is_enum_type(value, model);
    if ((is_string_or_primitive_type(value) || enum_into_string) && is_string_or_primitive_type(type)) {
        // A string takes numbers and enums by assignment only: a returned value must convert implicitly.
        const bool into_string = type.name == "string" && value.name != "string";
        // A cost of zero or more means that a conversion exists. It does not settle the matter for
        // a bool and number pair, which is refused whatever the cost, nor for a string target with
        // another source, which is refused without asking.
        if (!into_string && conversion_cost(returned, type, model) >= 0 && !is_bool_number_pair(value, type)) return;
        SemanticType source = value;
        // Constants are shown as const in the message. For `return 1;` in a bool function the int
        // of the `1` is marked const before its name is taken; only the copy `source` changes.
        if (is_numeric_constant_expression(statement.value.get()) ||
            node_cast<const StringExpr>(statement.value.get()) || returned.kind == symbol_enum_value)
            source.is_const = true;
        shown = script_type_name(source);
        if (into_string) {
            const SourcePosition at = expression_start_position(statement.value.get());
            report_error(model, statement.value->file.str(), at.line, at.column,
                         "Can't implicitly convert from '" + shown + "' to '" + (type.is_const ? "const " : "") +
                             "string'.");
            return;
        }
    } else {
        // The null handle, an enum or an object returned as a number or an enum.
        if (!plain_target || !(is_primitive_type_name(type.name) || is_enum_type(type, model)) ||
            conversion_cost(returned, type, model) >= 0)
            return;
        // Reached when a number or enum is wanted and no conversion exists. Handles, arrays and
        // objects as targets have left above without a message.
        shown = conversion_source_text(statement.value.get(), returned, model, false);
    }
    report_error(model, statement.file.str(), statement.line, statement.column,
                 "No conversion from '" + shown + "' to '" + script_type_name(type) + "' available.");
}

} // namespace

// Each statement's flags replace the exit_completes gathered so far, and the loop stops at the
// first statement that cannot complete, since nothing after it is reached. For `if (b) return;
// break;` the flags go from completes to returns and completes, then to returns and breaks. An
// empty list completes.
int32_t statements_exit_flags(const StatementList& statements) {
    int32_t flags = exit_completes;
    for (const auto& statement : statements) {
        const int32_t own = statement_exit_flags(statement.get());
        flags = (flags & ~exit_completes) | own;
        if (!(own & exit_completes)) break;
    }
    return flags;
}

int32_t statement_exit_flags(const Stmt* statement) {
    // A missing statement does nothing, so it completes.
    if (!statement) return exit_completes;
    if (node_cast<const ReturnStmt>(statement)) return exit_returns;
    if (node_cast<const BreakStmt>(statement)) return exit_breaks;
    if (node_cast<const ContinueStmt>(statement)) return exit_continues;
    if (const auto* block = node_cast<const BlockStmt>(statement)) return statements_exit_flags(block->statements);
    if (const auto* branch = node_cast<const IfStmt>(statement)) {
        int32_t flags = 0;
        // Follows an else-if chain in a loop, without recursion along the chain. `statement` moves
        // to each else part; the first one that is not an if ends the loop and is added after it.
        // A chain that ends without an else can be passed over, hence the added exit_completes.
        for (; branch; statement = branch->else_branch.get(), branch = node_cast<const IfStmt>(statement)) {
            flags |= statement_exit_flags(branch->then_branch.get());
            if (!branch->else_branch) return flags | exit_completes;
        }
        return flags | statement_exit_flags(statement);
    }
    if (const auto* loop = node_cast<const WhileStmt>(statement)) return loop_flags(loop->body.get());
    if (const auto* loop = node_cast<const DoWhileStmt>(statement)) return loop_flags(loop->body.get());
    if (const auto* loop = node_cast<const ForStmt>(statement)) return loop_flags(loop->body.get());
    if (const auto* loop = node_cast<const ForeachStmt>(statement)) return loop_flags(loop->body.get());
    if (const auto* attempt = node_cast<const TryCatchStmt>(statement))
        return statement_exit_flags(attempt->try_body.get()) | statement_exit_flags(attempt->catch_body.get());
    if (const auto* choice = node_cast<const SwitchStmt>(statement)) return switch_exit_flags(*choice);
    return exit_completes;
}

// Stricter than the exit flags: loops, switches and try statements give false even when each path
// in them returns. A switch with a default whose cases all return has exit_returns alone in
// statement_exit_flags, yet is false here.
bool statement_always_returns(const Stmt* statement) {
    if (node_cast<const ReturnStmt>(statement)) return true;
    if (const auto* block = node_cast<const BlockStmt>(statement)) {
        for (const auto& inner : block->statements)
            if (statement_always_returns(inner.get())) return true;
        return false;
    }
    for (const auto* branch = node_cast<const IfStmt>(statement); branch; branch = node_cast<const IfStmt>(statement)) {
        // Each branch must return and the chain must end in an else. `if (a) return 1; else if (b)
        // return 2;` fails at the second if, which has no else.
        if (!branch->else_branch || !statement_always_returns(branch->then_branch.get())) return false;
        statement = branch->else_branch.get();
        if (!node_cast<const IfStmt>(statement)) return statement_always_returns(statement);
    }
    return false;
}

bool outer_scope_declares(const ScopeStack& scopes, const std::string& name) {
    // Leaves out the innermost scope, the last in the stack: with three scopes, indexes 0 and 1
    // are searched. The test for an empty stack keeps size() - 1 from wrapping round to a huge
    // count.
    return scopes_declare(scopes, name, scopes.empty() ? 0 : scopes.size() - 1);
}

bool scopes_declare(const ScopeStack& scopes, const std::string& name, size_t levels) {
    // `levels` counts from the outermost scope and may exceed the stack, as the second bound stops
    // the loop.
    for (size_t i = 0; i < levels && i < scopes.size(); ++i) {
        const auto found = scopes[i].find(name);
        // A symbol of another kind under the same name does not end the search; the next scope is
        // still looked at.
        if (found != scopes[i].end() && (found->second.kind == symbol_local || found->second.kind == symbol_parameter))
            return true;
    }
    return false;
}

// Left operands are checked by recursion, right operands by going round the loop. For `1 + 2 *
// int(3)` the left 1 passes, then the product's left 2, then the call gives way to its argument 3,
// and the result is true. A null expression is no constant.
bool is_numeric_constant_expression(const Expr* expression) {
    while (expression) {
        // The null handle is also held as a NumberExpr, with the text nullptr, and must not pass
        // as a number.
        if (const auto* number = node_cast<const NumberExpr>(expression)) return number->text != "nullptr";
        if (const auto* unary = node_cast<const UnaryExpr>(expression)) {
            if (unary->op != TokenKind::plus && unary->op != TokenKind::minus && unary->op != TokenKind::tilde)
                return false;
            expression = unary->operand.get();
        } else if (const auto* binary = node_cast<const BinaryExpr>(expression)) {
            if (!is_constant_operator(binary->op) || !is_numeric_constant_expression(binary->left.get())) return false;
            expression = binary->right.get();
        } else if (const auto* call = node_cast<const CallExpr>(expression)) {
            const auto* callee = node_cast<const IdentifierExpr>(call->callee.get());
            // A call counts when it is a conversion written with a primitive type's name and
            // exactly one argument, as in `int(3)`.
            if (!callee || !is_primitive_type_name(callee->name) || call->arguments.size() != 1) return false;
            expression = call->arguments[0].get();
        } else {
            return false;
        }
    }
    return false;
}

// Visits returns in source order and does not ask whether they can be reached, so one behind
// another return is checked as well.
void check_return_values(const Stmt* statement, const SemanticType& return_type, CompilationModel& model) {
    if (!statement) return;
    if (const auto* value = node_cast<const ReturnStmt>(statement))
        check_return(*value, return_type, model);
    else if (const auto* block = node_cast<const BlockStmt>(statement))
        for (const auto& inner : block->statements) check_return_values(inner.get(), return_type, model);
    else if (const auto* branch = node_cast<const IfStmt>(statement)) {
        for (; branch; statement = branch->else_branch.get(), branch = node_cast<const IfStmt>(statement))
            check_return_values(branch->then_branch.get(), return_type, model);
        // `statement` is now the final else part, or null when the chain has none, which the test
        // at the top of the function takes care of.
        check_return_values(statement, return_type, model);
    } else if (const auto* loop = node_cast<const WhileStmt>(statement))
        check_return_values(loop->body.get(), return_type, model);
    else if (const auto* loop = node_cast<const DoWhileStmt>(statement))
        check_return_values(loop->body.get(), return_type, model);
    else if (const auto* loop = node_cast<const ForStmt>(statement))
        check_return_values(loop->body.get(), return_type, model);
    else if (const auto* loop = node_cast<const ForeachStmt>(statement))
        check_return_values(loop->body.get(), return_type, model);
    else if (const auto* attempt = node_cast<const TryCatchStmt>(statement)) {
        check_return_values(attempt->try_body.get(), return_type, model);
        check_return_values(attempt->catch_body.get(), return_type, model);
    } else if (const auto* choice = node_cast<const SwitchStmt>(statement))
        for (const SwitchCase& entry : choice->cases)
            for (const auto& inner : entry.statements) check_return_values(inner.get(), return_type, model);
}

// Marks the constructor calls whose new object becomes the value of the expression. In `b ? @C(1)
// : make()` the call C(1) is marked through the `@`, while make() is no constructor call and stays
// as it is.
void adopt_constructed_value(Expr* expression) {
    while (expression) {
        if (auto* call = node_cast<CallExpr>(expression)) {
            if (call->constructor_call) call->adopted = true;
            return;
        }
        if (auto* unary = node_cast<UnaryExpr>(expression)) {
            // Of the unary operators only `@` passes its operand on as the value; any other sets
            // null, which ends the loop.
            expression = unary->op == TokenKind::at ? unary->operand.get() : nullptr;
        } else if (auto* choice = node_cast<ConditionalExpr>(expression)) {
            // The copy of the chosen value is held, or made a new object.
            if (choice->annotations().held_value || choice->copies_chosen) return;
            // Either branch may supply the value, so both are followed: the true one by recursion,
            // the false one by the next round.
            adopt_constructed_value(choice->when_true.get());
            expression = choice->when_false.get();
        } else {
            return;
        }
    }
}

} // namespace ZOQ::Compiler
