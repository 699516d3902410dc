/*
 * Type-checks an expression tree and records a result for each node it compiles. The walk descends
 * through leading operands in a loop, compiles the innermost node with dispatch, then climbs back
 * up, with finish giving each node the value of the operand below it. Before each node, enter
 * moves the context's position to it; afterwards, record stores its result in the model. The
 * context's callee_expression tells the identifier and property code that a parent will settle a
 * name, so it is set around a node and restored right after.
 */
#include "semantic/expressions/expression_compiler.h"

#include <vector>

#include "frontend/ast.h"
#include "frontend/string_literal_warnings.h"
#include "semantic/analysis_context.h"
#include "semantic/analysis_state.h"
#include "semantic/call_utilities.h"
#include "semantic/compilation_model.h"
#include "semantic/expressions/call_expressions.h"
#include "semantic/expressions/expression_forms.h"
#include "semantic/expressions/identifier_text.h"
#include "semantic/expressions/indexed_properties.h"
#include "semantic/expressions/operator_expressions.h"
#include "semantic/name_resolution.h"
#include "semantic/numeric_types.h"
#include "semantic/scoped_lookup.h"
#include "semantic/script_type_name.h"
#include "semantic/shared_code.h"
#include "semantic/statement_flow.h"

namespace ZOQ::Compiler {
namespace {

ExprResult compile_number(const AnalysisContext& context, NumberExpr& number, CompilationModel& model) {
    const std::string& text = number.text;
    if (text == "true" || text == "false") {
        ExprResult result = typed("bool");
        result.bool_known = true;
        result.bool_value = text == "true";
        return result;
    }
    if (text == "nullptr") return typed("null");
    if (number.is_character) return typed("int");
    // Hexadecimal has to be recognised before the floating-point test, because `e` is also a
    // hexadecimal digit: `0x1e` would otherwise be taken for a number with an exponent and typed
    // double. Without the prefix, `2.5` is a double and `2.5f` a float.
    const bool hexadecimal = text.size() >= 3 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    if (!hexadecimal && text.find_first_of(".eE") != std::string::npos)
        return typed(text.back() == 'f' || text.back() == 'F' ? "float" : "double");
    const IntegerLiteral literal = read_suffixed_integer_literal(text);
    if (literal.status == LiteralStatus::out_of_range) {
        // The literal still gets a type after the error, so the enclosing expression can go on
        // being checked.
        report_at_statement(context, model, literal_range_error);
        return typed("int");
    }
    if (literal.status != LiteralStatus::value) return typed("int");
    // The literal keeps its value bits: a wide hexadecimal literal is typed
    // by its width, like a decimal one.
    const std::string type = integer_literal_type(literal);
    // The node remembers that its value needs the uint64 type, apart from the type returned to the
    // parent.
    number.wide_literal = type == "uint64";
    return typed(type);
}

// A property with a set accessor only is written, never read: reported where it is read, unless an
// output parameter turns out to take it. A read-only object's property is not read through a get
// accessor that is not const.
void check_readable_property(AnalysisContext& context, const Expr& node, const ExprResult& result, SourcePosition at,
                             bool assign_target, CompilationModel& model) {
    // Being the target of a plain `=` is a write, so neither error applies to it.
    if (assign_target || result.kind != symbol_property) return;
    if (result.read_only_getter) {
        // The size is read before report_error so that it is the index the new error takes, which
        // lets the entry for this node be found again later.
        context.unread_properties[&node] = model.diagnostics.size();
        report_error(model, context_file(context), node.line, node.column,
                     "Non-const method call on read-only object reference");
        return;
    }
    // The error needs both an empty getter symbol and evidence of a setter, either its symbol or
    // the read_only_setter flag. A property with no accessor recorded passes without a message
    // here.
    if (!result.symbol.empty() || (result.setter_symbol.empty() && !result.read_only_setter)) return;
    context.unread_properties[&node] = model.diagnostics.size();
    report_error(model, context_file(context), at.line, at.column, "The property has no get accessor");
}

// Resolves the name, writes its C++ text into the node, then applies the checks that depend on how
// the name is used. Some of them are waived when the node is the context's callee_expression,
// because its parent may still give the name a meaning.
ExprResult compile_identifier(AnalysisContext& context, IdentifierExpr& identifier, const ScopeStack& scopes,
                              const std::string& scope, CompilationModel& model, bool assign_target) {
    ExprResult result = resolve_identifier(context, identifier, scopes, scope, model);
    // Only a read can warn: in `x = 1` the name is an assignment target, while in `x += 1` it is
    // not, so an uninitialised `x` is reported there.
    if (result.declaration && !assign_target && context.uninitialised_locals.count(result.declaration)) {
        const size_t before = model.diagnostics.size();
        report_warning(model, context_file(context), identifier.line, identifier.column,
                       "'" + identifier.name + "' is not initialized.");
        // The index is stored only if the list really grew; otherwise it would point at a later,
        // unrelated diagnostic.
        if (model.diagnostics.size() > before) context.warning_positions[&identifier] = before;
    }
    write_identifier_text(context, identifier, result, scope, model);
    check_readable_property(context, identifier, result, {identifier.line, identifier.column}, assign_target, model);
    // A type name stands for a value only as the callee that constructs or converts one.
    if (result.kind == symbol_type_name && context.callee_expression != &identifier) {
        report_error(model, context_file(context), identifier.line, identifier.column,
                     "Expression '" + identifier.name + "' is a data type");
        return ExprResult();
    }
    // This error is for names that resolved to nothing at all. A callee is left to its call, and a
    // name matching a visible function or a known type is not unknown even though it has no value
    // here.
    if (!result.has_type && result.kind == symbol_none && context.callee_expression != &identifier &&
        find_functions_by_name(model, scope, identifier.name).empty() && !model.type_names.count(identifier.name))
        report_error(model, context_file(context), identifier.line, identifier.column,
                     "No matching symbol '" + identifier.name + "'");
    return result;
}

// The leading operand through which chains grow: the left of a binary
// operator, the callee of a call, the object of a member access or index,
// the operand of a postfix operator. Null for other nodes.
Expr* leading_operand(Expr& expression) {
    // The kinds listed here and in has_leading_operand have to agree. A kind known only to the
    // other function would end the descent with a null node, and its operand would not be
    // compiled.
    if (auto* binary = node_cast<BinaryExpr>(&expression)) return binary->left.get();
    if (auto* call = node_cast<CallExpr>(&expression)) return call->callee.get();
    if (auto* member = node_cast<MemberAccessExpr>(&expression))
        return member->is_scope_access ? nullptr : member->object.get();
    if (auto* index = node_cast<IndexExpr>(&expression)) return index->object.get();
    if (auto* postfix = node_cast<PostfixExpr>(&expression)) return postfix->operand.get();
    return nullptr;
}

// A separate test is needed because leading_operand returns null both for a leaf and for a node
// whose operand is absent. The second kind still belongs on the chain, where it is finished with
// an empty value.
bool has_leading_operand(Expr& expression) {
    // Scope access such as `a::b` has no operand with a value of its own, so it counts as a leaf
    // and is handled whole by dispatch.
    if (auto* member = node_cast<MemberAccessExpr>(&expression); member && member->is_scope_access) return false;
    return node_cast<BinaryExpr>(&expression) || node_cast<CallExpr>(&expression) ||
           node_cast<MemberAccessExpr>(&expression) || node_cast<IndexExpr>(&expression) ||
           node_cast<PostfixExpr>(&expression);
}

// A node with a leading operand, given that operand's value.
ExprResult finish(AnalysisContext& context, Expr& expression, const ExprResult& first, ScopeStack& scopes,
                  const std::string& scope, CompilationModel& model, bool assign_target) {
    // The operand's value arrives in `first` and must not be compiled again here, since a second
    // pass could repeat its diagnostics.
    if (auto* binary = node_cast<BinaryExpr>(&expression))
        return compile_binary(context, *binary, first, scopes, scope, model);
    if (auto* member = node_cast<MemberAccessExpr>(&expression)) {
        ExprResult result = compile_member_access(context, *member, first, scope, model);
        check_readable_property(context, *member, result, expression_start_position(member), assign_target, model);
        return result;
    }
    if (auto* index = node_cast<IndexExpr>(&expression))
        return compile_index(context, *index, first, scopes, scope, model, assign_target);
    if (auto* postfix = node_cast<PostfixExpr>(&expression))
        return compile_postfix(context, *postfix, first, scope, model);
    if (auto* call = node_cast<CallExpr>(&expression)) return compile_call(context, *call, first, scopes, scope, model);
    return ExprResult();
}

// The lexer's warnings about the decoding of a string constant.
void report_string_warnings(const AnalysisContext& context, const Expr& literal, CompilationModel& model) {
    // Warnings are matched by exact file, line and column, so a string node has to carry the same
    // position the warning was stored under; a literal without an entry reports nothing.
    const auto found = string_literal_warnings().find({literal.file.str(), literal.line, literal.column});
    if (found == string_literal_warnings().end()) return;
    for (const std::string& message : found->second)
        report_warning(model, context_file(context), literal.line, literal.column, message);
}

// Compiles the node at the bottom of a chain. Nodes with a leading operand go to finish instead,
// which is why the only member access tested for here is scope access. A kind that matches no
// branch gives an empty result without an error.
ExprResult dispatch(AnalysisContext& context, Expr& expression, ScopeStack& scopes, const std::string& scope,
                    CompilationModel& model, bool assign_target) {
    if (node_cast<VoidExpr>(&expression)) {
        ExprResult result = typed("void");
        result.is_placeholder = true;
        return result;
    }
    if (auto* number = node_cast<NumberExpr>(&expression)) return compile_number(context, *number, model);
    if (node_cast<StringExpr>(&expression)) {
        report_string_warnings(context, expression, model);
        return typed("string");
    }
    if (auto* identifier = node_cast<IdentifierExpr>(&expression)) {
        // Tested before ordinary resolution, so these names win over a global of the same name,
        // while a local variable in any open scope wins over them.
        if (is_position_name(*identifier, scopes)) return compile_position_name(context, *identifier);
        return compile_identifier(context, *identifier, scopes, scope, model, assign_target);
    }
    if (auto* unary = node_cast<UnaryExpr>(&expression))
        return compile_unary(context, *unary, scopes, scope, model, assign_target);
    if (auto* member = node_cast<MemberAccessExpr>(&expression); member && member->is_scope_access)
        return compile_scoped_member(context, *member, scopes, scope, model);
    if (auto* cast = node_cast<CastExpr>(&expression)) return compile_cast(context, *cast, scopes, scope, model);
    if (auto* choice = node_cast<ConditionalExpr>(&expression))
        return compile_conditional(context, *choice, scopes, scope, model);
    if (auto* list = node_cast<ArrayLiteralExpr>(&expression))
        return compile_list_literal(context, *list, scopes, scope, model);
    if (auto* lambda = node_cast<LambdaExpr>(&expression)) return compile_lambda(context, *lambda, scope, model);
    return ExprResult();
}

// A node whose line is zero or less has no position of its own, and the context then keeps that of
// the last node that had one.
void enter(AnalysisContext& context, const Expr& expression) {
    if (expression.line <= 0) return;
    context.current_file = expression.file.str();
    context.current_line = expression.line;
    context.current_column = expression.column;
}

// Array type names are qualified before the store, so the recorded result and the one handed to
// the parent are the same. Results are keyed by node address: compiling a node again replaces its
// entry, and the node has to outlive any use of the map.
ExprResult record(const Expr& expression, ExprResult result, const std::string& scope, CompilationModel& model) {
    if (result.has_type && result.type.is_array) result.type = qualify_type_names(result.type, model, scope);
    model.expression_results[&expression] = result;
    return result;
}

} // namespace

ExprResult compile_position_name(const AnalysisContext& context, IdentifierExpr& identifier) {
    ExprResult result;
    if (identifier.name == "SCRIPT_CURRENT_LINE") {
        identifier.texts.write().cpp_text = "static_cast<int>(" + std::to_string(identifier.line) + ")";
        result = typed("int");
    } else {
        const std::string text =
            identifier.name == "SCRIPT_CURRENT_FILE" ? identifier.file.str() : context.function_signature;
        identifier.texts.write().cpp_text = "::string(" + cpp_string_expression(text) + ")";
        result = typed("string");
    }
    result.kind = symbol_global;
    return result;
}

bool is_position_name(const IdentifierExpr& identifier, const ScopeStack& scopes) {
    if (identifier.name != "SCRIPT_CURRENT_LINE" && identifier.name != "SCRIPT_CURRENT_FILE" &&
        identifier.name != "SCRIPT_CURRENT_FUNCTION")
        return false;
    for (const LocalScope& local : scopes)
        if (local.count(identifier.name)) return false;
    return true;
}

// Leading operands are walked with a loop rather than recursion, so a long run such as `a + b + c
// + ...` does not use a stack frame per term. A null expression gives an empty result.
ExprResult compile_expression(AnalysisContext& context, Expr* expression, ScopeStack& scopes, const std::string& scope,
                              CompilationModel& model, bool assign_target) {
    if (!expression) return ExprResult();
    AnalysisStateScope state(&model, &scope);
    // The chain of leading operands, outermost first; the innermost one is
    // compiled first and each node above it receives the value below.
    std::vector<Expr*> chain;
    // For `a + b + c` the chain ends up holding the whole sum, then `a + b`, and `node` stops at
    // `a`.
    Expr* node = expression;
    while (node && has_leading_operand(*node)) {
        chain.push_back(node);
        node = leading_operand(*node);
    }
    ExprResult value;
    // The name of a bare indexed property is no value of its own.
    if (const auto* index = chain.empty() ? nullptr : node_cast<const IndexExpr>(chain.back());
        index && node == index->object.get() && is_bare_indexed_property(context, *index, scopes, scope, model))
        node = nullptr;
    // A null node, from a bare indexed property or an absent operand, leaves `value` empty, and
    // the parent at the end of the chain is finished with that.
    if (node) {
        Expr* parent = chain.empty() ? nullptr : chain.back();
        const auto* parent_binary = node_cast<const BinaryExpr>(parent);
        // In `x = 1` the parent of `x` is a plain assignment, so `x` is written, not read. In `a.b
        // = 1` the parent of `a` is the member access, so `a` is read and `a.b` becomes the target
        // in the loop below.
        const bool target = parent ? parent_binary && parent_binary->op == TokenKind::assign : assign_target;
        const Expr* saved_callee = context.callee_expression;
        // compile_identifier compares node addresses with this field. Marking `vector` in
        // `vector(1, 2, 3)` is what spares it the error that a data type was used as a value.
        if (node_cast<const CallExpr>(parent)) context.callee_expression = node;
        enter(context, *node);
        value = record(*node, dispatch(context, *node, scopes, scope, model, target), scope, model);
        check_shared_global_use(context, *node, value, model);
        context.callee_expression = saved_callee;
    }
    // The decrement sits in the condition so that the unsigned index stops after 0 without
    // wrapping: a chain of two visits 1, then 0, which is innermost to outermost.
    for (size_t i = chain.size(); i-- > 0;) {
        enter(context, *chain[i]);
        // The chain runs outermost first: a node's parent stands before it.
        const auto* parent = i > 0 ? node_cast<const BinaryExpr>(chain[i - 1]) : nullptr;
        const bool target =
            i == 0 ? assign_target : parent && parent->op == TokenKind::assign && parent->left.get() == chain[i];
        // The callee of a call and the object of an index are settled by
        // their parent, which may find a method or an indexed property.
        const auto* call = i > 0 ? node_cast<const CallExpr>(chain[i - 1]) : nullptr;
        const auto* index = i > 0 ? node_cast<const IndexExpr>(chain[i - 1]) : nullptr;
        const Expr* saved_callee = context.callee_expression;
        // An index marks its object here as well as a call its callee, whereas the innermost node
        // above is marked only under a call.
        if ((call && call->callee.get() == chain[i]) || (index && index->object.get() == chain[i]))
            context.callee_expression = chain[i];
        // The result replaces `value` and becomes the operand of the next node up; after the last
        // pass it is the value of the whole expression.
        value = record(*chain[i], finish(context, *chain[i], value, scopes, scope, model, target), scope, model);
        context.callee_expression = saved_callee;
    }
    return value;
}

} // namespace ZOQ::Compiler
