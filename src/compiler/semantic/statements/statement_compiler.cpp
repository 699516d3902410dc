/*
 * Type-checks one statement with everything below it and reports broken statement rules to the
 * model. compile_statement notes the statement's position in the context, then dispatches on the
 * node's kind; child statements come back through compile_statement, so the walk is recursive.
 * Loop and switch depths, the current position and the scope stack are shared by the whole walk,
 * so code that raises a depth or pushes a scope must undo it before it leaves. An expression is
 * compiled before its result is checked, because the checks read that result and what the model
 * stored for it.
 */
#include "semantic/statements/statement_compiler.h"

#include <optional>
#include <set>

#include "frontend/ast.h"
#include "semantic/analysis_context.h"
#include "semantic/analysis_state.h"
#include "semantic/call_utilities.h"
#include "semantic/compilation_model.h"
#include "semantic/conversion_cost.h"
#include "semantic/declaration_branches.h"
#include "semantic/expressions/expression_compiler.h"
#include "semantic/expressions/implicit_conversion.h"
#include "semantic/expressions/string_operands.h"
#include "semantic/name_resolution.h"
#include "semantic/numeric_types.h"
#include "semantic/reference_returns.h"
#include "semantic/scoped_lookup.h"
#include "semantic/script_type_name.h"
#include "semantic/statement_flow.h"
#include "semantic/statements/bool_condition.h"
#include "semantic/statements/control_flow.h"
#include "semantic/statements/local_declarations.h"
#include "semantic/statements/type_symbols.h"
#include "semantic/type_predicates.h"

namespace ZOQ::Compiler {
namespace {

// Holds references only, and a new one is made for each call of compile_statement. Whatever must
// outlast a statement therefore belongs in the context, the scope stack or the model, not in a
// field here.
struct Compiler {
    AnalysisContext& context;
    ScopeStack& scopes;
    const std::string& scope;
    CompilationModel& model;

    ExprResult expression(Expr* node) { return compile_expression(context, node, scopes, scope, model); }
    // Goes through compile_statement rather than straight to dispatch, so that a null child is
    // skipped and the current position moves to the child.
    void statement(Stmt* node) { compile_statement(context, node, scopes, scope, model); }

    // A node without a file of its own is reported under the context's current file, but still
    // with its own line and column.
    void error(const ASTNode& node, std::string message) {
        report_error(model, node.file.empty() ? context_file(context) : node.file.str(), node.line, node.column,
                     std::move(message));
    }

    // The check gets the context's current position, so enter() must have run for the statement
    // that owns the condition. An if passes its own node as `first` and a do-while its body as
    // `second`; the other loops pass neither.
    void condition(Expr* node, const ASTNode* first = nullptr, const ASTNode* second = nullptr) {
        const ExprResult result = expression(node);
        check_bool_condition(result, node, context_file(context), context.current_line, context.current_column, model,
                             first, second);
    }

    // A function or method named without a call is no statement.
    void expression_statement(Expr* node) {
        // Compiled before the test for null and for bare names, since those name tests need the
        // result.
        const ExprResult value = expression(node);
        if (!node || !(names_method_value(node, value) || names_any_function(node, value, model, scope) ||
                       (node_cast<const IdentifierExpr>(node) && value.kind == symbol_method)))
            return;
        const SourcePosition start = expression_start_position(node);
        report_error(model, node->file.empty() ? context_file(context) : node->file.str(), start.line, start.column,
                     "Invalid expression: ambiguous name");
    }

    // Warns once per block, at the first non-empty statement after one that ends the flow. In
    // `return; ; a(); b();` the lone semicolon is passed over, a() gets the warning and b() gets
    // none. Unreachable statements are still compiled, so their own errors are reported too.
    void block(BlockStmt& node) {
        scopes.emplace_back();
        bool terminated = false, reported = false;
        for (auto& inner : node.statements) {
            const auto* expression_statement = node_cast<const ExprStmt>(inner.get());
            const bool empty =
                node_cast<const EmptyStmt>(inner.get()) || (expression_statement && !expression_statement->expression);
            if (terminated && !reported && !empty) {
                report_warning(model, inner->file.empty() ? context_file(context) : inner->file.str(), inner->line,
                               inner->column, "Unreachable code");
                reported = true;
            }
            statement(inner.get());
            // Set after the statement is compiled, so it takes effect from the next one on and the
            // return or break itself is not called unreachable.
            if (statement_always_returns(inner.get()) || node_cast<const BreakStmt>(inner.get()) ||
                node_cast<const ContinueStmt>(inner.get()))
                terminated = true;
        }
        scopes.pop_back();
    }

    // A count rather than a flag, so that leaving an inner loop does not make a `break` or
    // `continue` in the rest of the outer one invalid.
    void loop_body(Stmt* body) {
        ++context.loop_depth;
        statement(body);
        --context.loop_depth;
    }

    // The loop has a scope of its own, so the initializer's variables are visible to the
    // condition, the increments and the body and are gone afterwards. The increments are compiled
    // before the body, in source order, so a variable declared by a body without braces is not yet
    // in scope for them.
    void for_loop(ForStmt& node) {
        scopes.emplace_back();
        statement(node.initializer.get());
        condition(node.condition.get());
        expression(node.increment.get());
        for (auto& more : node.more_increments) expression(more.get());
        loop_body(node.body.get());
        scopes.pop_back();
    }

    // An auto variable takes its type from the collection; any other has its written type
    // resolved, with the script text preferred, and then checked. A type that fails a check is
    // reported but still returned, so the variable gets a symbol and the body can be compiled.
    SemanticType foreach_variable_type(const ForeachStmt& node, size_t position, const ExprResult& collection) {
        const ForeachVariable& variable = node.variables[position];
        const std::string& text = variable.type_script.empty() ? variable.type_text : variable.type_script;
        if (text == "auto") return foreach_value_type(position, collection);
        const SemanticType type = resolve_type_text(text);
        resolve_data_type_identifier(context, type, model);
        if (type.name == "void" && !type.is_handle && !type.is_array)
            report_at_statement(context, model, "Data type can't be 'void'");
        // An array gives each variable its element, then the index; a dictionary its value, then the key.
        else if (collection.has_type && (collection.type.is_array || type_is_named(collection.type, "dictionary"))) {
            // A number's text is made for a parameter or an initialiser, not for a loop variable.
            const SemanticType given = foreach_value_type(position, collection);
            // For a string variable over an array of int, `given` is int, so number_as_text alone
            // raises the error whatever the conversion would cost. In the other cases a negative
            // cost means that there is no conversion.
            const bool number_as_text = type_is_named(type, "string") && is_number_or_bool(given);
            if (number_as_text || conversion_cost(typed(given), type, model) < 0)
                report_error(model, context_file(context), node.variables_position.line, node.variables_position.column,
                             "Can't implicitly convert from '" + script_type_name(given) + "' to '" +
                                 script_type_name(type) + "'.");
        }
        return type;
    }

    // The value the loop gives the variable at `position`, as an auto variable takes it.
    SemanticType foreach_value_type(size_t position, const ExprResult& collection) {
        // A type that is neither array nor dictionary is asked for its method opForValue0,
        // opForValue1 and so on, by position, and the first candidate's return type counts. A
        // collection without a type or without such a method gives an empty SemanticType; no error
        // is raised here.
        if (!collection.has_type) return SemanticType();
        if (collection.type.is_array) return position == 0 ? element_type(collection.type) : resolve_type_text("int64");
        if (collection.type.name == "dictionary") return resolve_type_text(position == 0 ? "var" : "string");
        SemanticType owner = collection.type;
        // The methods are looked up on the object type, so a handle to a collection gives the same
        // types as the collection itself.
        owner.is_handle = false;
        const auto candidates =
            collect_method_candidates(model, owner, scope, "opForValue" + std::to_string(position), false);
        return candidates.empty() ? SemanticType() : candidates.front()->return_type;
    }

    // Strings, numbers, enums and functions have no iteration methods.
    void check_iterable(const ForeachStmt& node, const ExprResult& collection) {
        // Function names are tested ahead of has_type, so that one is reported even when its
        // result carries no type. Handles and arrays leave before the type tests, which therefore
        // see plain values only.
        const SemanticType& type = collection.type;
        const Expr* named = node.collection.get();
        if (names_any_function(named, collection, model, scope) || !function_operand_name(named, collection).empty())
            return error(node, "No matching signatures to 'opForBegin'");
        if (!collection.has_type || type.is_handle || type.is_array) return;
        if (type.name == "string")
            error(node, "No matching signatures to 'string::opForBegin()'");
        else if (is_integral_subject(type) || is_floating_type(type) || type_is_named(type, "bool"))
            error(node, "No matching signatures to 'opForBegin'");
    }

    // The collection is compiled before the loop's scope is opened, so it cannot refer to the loop
    // variables: in `foreach (int x : x)` the second x is one from outside.
    void foreach_loop(ForeachStmt& node) {
        const ExprResult collection = expression(node.collection.get());
        check_iterable(node, collection);
        scopes.emplace_back();
        for (size_t i = 0; i < node.variables.size(); ++i) {
            LocalSymbol symbol;
            symbol.type = foreach_variable_type(node, i, collection);
            scopes.back()[node.variables[i].name] = symbol;
        }
        loop_body(node.body.get());
        scopes.pop_back();
    }

    // Enums count as numbers here too, because is_integral_subject accepts them.
    bool is_number_or_bool(const SemanticType& type) {
        return is_integral_subject(type) || is_floating_type(type) || type_is_named(type, "bool");
    }

    // Accepts integer types and enums. Handles and arrays are refused first, since the enum lookup
    // below goes by name alone and would not tell `E@` from `E`. The width and sign are filled in
    // by the call but not needed here.
    bool is_integral_subject(const SemanticType& type) {
        if (type.is_handle || type.is_array) return false;
        int32_t width = 0;
        bool is_signed = false;
        if (integer_type_info(type, width, is_signed)) return true;
        const ClassInfo* record = lookup_scoped_name(model, type.name, scope);
        return record && record->is_enum;
    }

    // Literals, enum values and const variables joined by operators and conversions;
    // evaluate_constant gives the values of those without enum values. A conditional is no
    // constant, whatever its operands.
    bool is_constant_case(const Expr* value, int32_t depth = 0) {
        // The depth limit ends the walk when const variables refer to each other in their
        // initializers; a part 17 levels down counts as no constant. Conditionals are refused
        // before evaluate_constant is asked, so it does not matter whether that could work out
        // their value.
        if (!value || depth > 16 || node_cast<const ConditionalExpr>(value)) return false;
        const auto constant = [&](const Expr* part) { return is_constant_case(part, depth + 1); };
        if (node_cast<const NumberExpr>(value) || evaluate_constant(value, model).valid) return true;
        if (const auto* unary = node_cast<const UnaryExpr>(value)) return constant(unary->operand.get());
        if (const auto* cast = node_cast<const CastExpr>(value)) return constant(cast->operand.get());
        if (const auto* binary = node_cast<const BinaryExpr>(value))
            return constant(binary->left.get()) && constant(binary->right.get());
        // A conversion such as `int(x)` arrives as a call, so a primitive type name with exactly
        // one argument is as constant as that argument.
        if (const auto* call = node_cast<const CallExpr>(value)) {
            const auto* callee = node_cast<const IdentifierExpr>(call->callee.get());
            return callee && is_primitive_type_name(callee->name) && call->arguments.size() == 1 &&
                   constant(call->arguments[0].get());
        }
        // What remains is judged by the result stored when the expression was compiled, so
        // case_label must compile the label before it asks this.
        const ExprResult* result = model.expression_results.find(value);
        if (!result) return false;
        const auto* declaration = node_cast<const VarDeclStmt>(result->declaration);
        if (!declaration) return result->kind == symbol_enum_value;
        // A variable has to be const and its initializer constant in turn. With `const int A = 2;
        // const int B = A + 1;`, the label B leads to A + 1, then to A and 2, unless
        // evaluate_constant settles a step sooner.
        const SemanticType type = resolve_type_text(written_type(declaration->type_text, declaration->type_script));
        return type.is_const && constant(declaration->initializer.get());
    }

    // One case label: its type, a repeated value (as the subject's type holds it), a value that is no
    // constant. True when it is integral.
    bool case_label(Expr& value, const SemanticType& subject, std::set<int64_t>& values) {
        const ExprResult label = expression(&value);
        const bool text = type_is_named(label.type, "string");
        // The erase both removes an ambiguity recorded for this label and tells whether there was
        // one; such a label counts as not integral. It stands on the left so that it runs for each
        // label. A label without a type is let through.
        const bool integral =
            !model.ambiguity_reports.erase(&value) && (!label.has_type || is_integral_subject(label.type));
        if (!integral) error(value, "Switch expressions must be integral numbers");
        const ConstantResult constant = evaluate_constant(&value, model);
        // An 8- or 16-bit subject is switched on as 32 bits.
        int32_t bytes = 4;
        bool is_signed = true;
        // A subject that is no integer type, such as an enum, is treated as signed 32 bits.
        if (!integer_type_info(subject, bytes, is_signed)) bytes = 4, is_signed = true;
        // A one-byte subject gives max(1, 4) * 8 = 32, so the labels 1 and 257 stay distinct on
        // it; an eight-byte subject gives 64.
        const int32_t width = std::max(bytes, 4) * 8;
        // insert() yields false when the value is already in the set, so this line both tests the
        // label and remembers it. Floating and unevaluated labels never enter the set.
        const bool repeated = constant.valid && !constant.is_float &&
                              !values.insert(constant_integer_bits(constant, width, !is_signed)).second;
        // A string label has already been reported as not integral, so it is spared the second
        // message about constants. A repeated value takes precedence when the message is chosen.
        if (repeated || (!text && !is_constant_case(&value))) {
            const SourcePosition at = expression_start_position(&value);
            report_error(model, value.file.empty() ? context_file(context) : value.file.str(), at.line, at.column,
                         repeated ? "Duplicate switch case" : "Case expressions must be constants");
        }
        return integral;
    }

    void switch_statement(SwitchStmt& node) {
        const ExprResult subject = expression(node.subject.get());
        if (node.subject && subject.has_type && !is_integral_subject(subject.type))
            error(*node.subject, "Switch expressions must be integral numbers");
        if (subject.has_type) read_string_elements_as_bytes(node.subject.get(), subject.type, model);
        // Returns before switch_depth is raised, so there is nothing to undo.
        if (node.cases.empty()) return error(node, "Empty switch statement");
        ++context.switch_depth;
        // One set serves all labels of this switch; a nested switch has its own, so it may use the
        // same values again.
        std::set<int64_t> values;
        int32_t counted = 0;
        bool has_default = false;
        // Labels after a default that is not the last one count for nothing.
        bool misplaced_default = false;
        // With the entries `default`, `1`, `2` the default is reported as misplaced, both labels
        // are checked but not counted, and `counted` stays 0, so the switch is reported as empty
        // too.
        for (SwitchCase& entry : node.cases) {
            if (entry.value) {
                // Called for each label with a value, counted or not, because it also reports
                // errors and fills `values`.
                const bool label = case_label(*entry.value, subject.type, values);
                counted += label && !misplaced_default ? 1 : 0;
            } else if (&entry != &node.cases.back() && !misplaced_default) {
                misplaced_default = true;
                report_error(model, node.file.empty() ? context_file(context) : node.file.str(), entry.position.line,
                             entry.position.column, "The default case must be the last one");
            } else if (!misplaced_default) {
                // Only the last entry gets here, and only when no earlier default was out of
                // place.
                has_default = true;
            }
            // Each case has its own scope, so names from one are unknown in the next. Its
            // statements do not pass through block(), so no unreachable code warning is given for
            // those directly in a case.
            scopes.emplace_back();
            for (auto& inner : entry.statements) {
                // The declaration is reported but still compiled below, so that later statements
                // of the case can find the name.
                if (node_cast<const VarDeclStmt>(inner.get()) || node_cast<const VarDeclGroupStmt>(inner.get()))
                    error(*inner, "Variables cannot be declared in switch cases, except inside statement blocks");
                statement(inner.get());
            }
            scopes.pop_back();
        }
        --context.switch_depth;
        if (counted == 0 && !has_default) error(node, "Empty switch statement");
    }

    // First comes the question whether a value is allowed or missing, then the expression is
    // compiled once, then its result is fitted to the return type. Without a current return type,
    // only constructors and destructors are refused a value, and the fitting steps are skipped.
    void return_statement(ReturnStmt& node) {
        if (context.current_return_type) {
            const SemanticType& type = *context.current_return_type;
            const bool is_void = type.name == "void" && !type.is_handle && !type.is_array;
            if (!node.value && !is_void) error(node, "Must return a value");
            if (node.value && is_void) error(node, "Can't return value when return type is 'void'");
            // Must be set before the expression is compiled, so that the target is in place when a
            // returned lambda is reached. Any other expression gives null here, which also clears
            // a target left by an earlier statement.
            context.lambda_target = lambda_target_funcdef(node.value.get(), type, model);
        } else if (node.value && context.current_function &&
                   (context.current_function->is_constructor || context.current_function->is_destructor)) {
            error(node, "Can't return value when return type is 'void'");
        }
        ExprResult value = expression(node.value.get());
        if (node.value && context.current_return_type)
            choose_funcdef_overload(node.value.get(), value, *context.current_return_type, model);
        if (node.value && context.current_return_type && value.has_type)
            check_constant_narrowing(context, node.value.get(), value, *context.current_return_type, model, true, 0, 0);
        // A non-array type returned by reference skips these conversions and goes on to
        // check_return_reference; an array returned by reference goes through both. The name of a
        // function is left out as well.
        if (node.value && context.current_return_type &&
            (context.current_return_type->is_array || context.current_return_type->reference == reference_none) &&
            !names_function(node.value.get(), value)) {
            check_implicit_conversion(context, node.value.get(), value, *context.current_return_type, model,
                                      conversion_into_return);
            construct_handle_target(node.value.get(), value, *context.current_return_type, model);
            // The remaining steps start from the value's own type, so a result without one passes
            // them by.
            if (value.has_type) {
                convert_script_object_to_number(node.value.get(), value, *context.current_return_type, model);
                record_cast_method(node.value.get(), value, *context.current_return_type, model);
                convert_object_to_string_text(node.value.get(), value, *context.current_return_type, model);
            }
        }
        if (node.value && context.current_return_type && context.current_return_type->reference != reference_none)
            check_return_reference(node, *context.current_return_type, !context.const_method_class.empty(), model);
    }

    // An else-if chain is compiled in a loop, not by nesting.
    void if_chain(IfStmt& first) {
        // `next` is the else branch still to be compiled. In `if (a) x; else if (b) y; else z;`
        // the first pass leaves it at the second if, the next pass at z, which is no IfStmt, so
        // the loop ends and z is compiled below. Without a last else it is null, which statement()
        // ignores.
        Stmt* next = &first;
        for (auto* branch = &first; branch; branch = node_cast<IfStmt>(next)) {
            // Later branches do not pass through compile_statement, so their position is set here,
            // before condition() reads it.
            enter(*branch);
            condition(branch->condition.get(), branch);
            statement(branch->then_branch.get());
            next = branch->else_branch.get();
        }
        statement(next);
    }

    // A node without a line leaves the previous position in force. Nothing restores the position
    // after a nested statement, so code that runs after a body sees the last position entered
    // there.
    void enter(const Stmt& node) {
        if (node.line <= 0) return;
        context.current_file = node.file.str();
        context.current_line = node.line;
        context.current_column = node.column;
    }

    void dispatch(Stmt& node) {
        if (auto* body = node_cast<BlockStmt>(&node))
            block(*body);
        else if (auto* line = node_cast<ExprStmt>(&node))
            expression_statement(line->expression.get());
        else if (auto* declaration = node_cast<VarDeclStmt>(&node))
            compile_local_declaration(context, *declaration, scopes, scope, model);
        else if (auto* group = node_cast<VarDeclGroupStmt>(&node))
            for (auto& inner : group->declarations) statement(inner.get());
        else if (auto* branch = node_cast<IfStmt>(&node))
            if_chain(*branch);
        else if (auto* loop = node_cast<WhileStmt>(&node)) {
            condition(loop->condition.get());
            loop_body(loop->body.get());
        } else if (auto* loop = node_cast<DoWhileStmt>(&node)) {
            // Body before condition, in source order. The scope of a braced body is closed by
            // then, so the condition does not see its variables.
            loop_body(loop->body.get());
            condition(loop->condition.get(), nullptr, loop->body.get());
        } else if (auto* loop = node_cast<ForStmt>(&node))
            for_loop(*loop);
        else if (node_cast<BreakStmt>(&node)) {
            // A break may leave a loop or a switch, a continue only a loop. Directly in a switch
            // outside any loop, switch_depth is 1 and loop_depth 0, so break passes here and
            // continue is an error below.
            if (context.loop_depth == 0 && context.switch_depth == 0 && context.in_function_body)
                error(node, "Invalid 'break'");
        } else if (node_cast<ContinueStmt>(&node)) {
            if (context.loop_depth == 0 && context.in_function_body) error(node, "Invalid 'continue'");
        } else if (auto* value = node_cast<ReturnStmt>(&node))
            return_statement(*value);
        else if (auto* loop = node_cast<ForeachStmt>(&node))
            foreach_loop(*loop);
        else if (auto* choice = node_cast<SwitchStmt>(&node))
            switch_statement(*choice);
        else if (auto* attempt = node_cast<TryCatchStmt>(&node)) {
            statement(attempt->try_body.get());
            statement(attempt->catch_body.get());
        } else if (context.in_function_body && is_declaration(node))
            error(node, "Expected expression value");
    }

    // Functions, types and namespaces are declared outside function bodies only.
    static bool is_declaration(const Stmt& node) {
        return node_cast<const FuncDeclStmt>(&node) || node_cast<const ClassDeclStmt>(&node) ||
               node_cast<const EnumDeclStmt>(&node) || node_cast<const FuncdefDeclStmt>(&node) ||
               node_cast<const NamespaceDeclStmt>(&node) || node_cast<const TypedefDeclStmt>(&node);
    }
};

} // namespace

void compile_statement(AnalysisContext& context, Stmt* statement, ScopeStack& scopes, const std::string& scope,
                       CompilationModel& model) {
    // Optional parts, such as a missing else branch, arrive here as null.
    if (!statement) return;
    // Must stay alive until dispatch returns: helpers that take no model, such as
    // condition_type_text, ask current_model() for it.
    AnalysisStateScope state(&model, &scope);
    Compiler compiler{context, scopes, scope, model};
    compiler.enter(*statement);
    compiler.dispatch(*statement);
}

} // namespace ZOQ::Compiler
