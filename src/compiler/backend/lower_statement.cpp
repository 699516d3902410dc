/*
 * Turns an analysed statement tree into a tree of IrStatement records. lower_statement is both
 * entry and recursion point: it hands a node to lower_statement_kind, which picks the kind and
 * fills the record, while add_child calls back into lower_statement for nested statements and
 * add_expression passes expressions to lower_expression. A record keeps its parts by position in
 * two lists, expressions and children, so the order of the add calls is the layout that a reader
 * of the record must follow.
 */
#include "backend/lowering.h"

#include "frontend/ast_expr.h"
#include "frontend/ast_stmt.h"
#include "semantic/compilation_model.h"
#include "semantic/numeric_types.h"

namespace ZOQ::Compiler {
namespace {

void add_expression(IrStatement& record, const Expr* expression, const CompilationModel& model) {
    record.expressions.push_back(lower_expression(expression, model));
}

void add_child(IrStatement& record, const Stmt* statement, const CompilationModel& model) {
    record.children.push_back(lower_statement(statement, model));
}

// A folded integer constant as a C++ literal of the integer type of `width` bits; empty when it did not fold.
std::string integer_literal(const ConstantResult& value, int32_t width, bool is_unsigned) {
    // Both callers rely on the empty string: lower_case_value then lowers the expression itself,
    // and folded_initializer hands the empty text on to the variable's record.
    if (!value.valid || value.is_float) return {};
    const int64_t bits = constant_integer_bits(value, width, is_unsigned);
    const std::string suffix = width > 32 ? "ll" : "";
    // The cast makes an all-ones 64-bit value, held in bits as -1, print as
    // 18446744073709551615ull rather than as a negative number.
    if (is_unsigned) return std::to_string(static_cast<uint64_t>(bits)) + "u" + suffix;
    // C++ reads a negative number as a minus applied to a positive literal, and 2147483648 does
    // not fit int, nor 9223372036854775808 long long. The minimum is therefore written as a
    // subtraction that stays in range: (-2147483647 - 1) at width 32, (-9223372036854775807ll - 1)
    // for INT64_MIN.
    if (bits == INT64_MIN || bits == INT32_MIN) return "(" + std::to_string(bits + 1) + suffix + " - 1)";
    return std::to_string(bits) + suffix;
}

// The value of a const integer's initializer that folds, converted to the declared type, as its literal; else empty.
std::string folded_initializer(const VarDeclStmt& node, const SemanticType& type, const CompilationModel& model) {
    int32_t width = 0;
    bool is_unsigned = false;
    // The null test must come before the initializer is evaluated below. integer_type_range does
    // two jobs: it turns away types that are not integers and fills width and is_unsigned for the
    // literal.
    if (!type.is_const || !node.initializer || is_literal_expression(node.initializer.get()) ||
        !integer_type_range(type.name, width, is_unsigned))
        return {};
    // Conversion to the declared type comes before formatting, so value, width and sign agree:
    // const uint x = 2 + 3 folds to 5 and yields 5u.
    return integer_literal(converted_to(evaluate_constant(node.initializer.get(), model), type.name), width,
                           is_unsigned);
}

// A case value that folds lowers to its literal, since the C++ label must be a constant expression.
IrExpression lower_case_value(const Expr& value, const CompilationModel& model) {
    const ConstantResult constant = evaluate_constant(&value, model);
    IrExpression literal;
    // Width and sign are those of the constant itself, since a case label declares no type. A
    // label written as a literal leaves the text empty and so shares the path of a value that does
    // not fold.
    if (!is_literal_expression(&value)) literal.text = integer_literal(constant, constant.width, constant.is_unsigned);
    if (literal.text.empty()) return lower_expression(&value, model);
    literal.kind = ir_number;
    return literal;
}

void lower_variable(IrStatement& record, const VarDeclStmt& node, const CompilationModel& model) {
    record.kind = ir_variable;
    record.text = node.name;
    record.type_text = node.type_text;
    record.declared_type_text = node.type_script.empty() ? node.type_text : node.type_script;
    const SemanticType type = resolve_type_text(record.declared_type_text);
    record.type = to_ir_type(type);
    record.folded_initializer = folded_initializer(node, type, model);
    // On a variable record is_default says that constructor arguments were given; on a switch case
    // record the same field marks the default label.
    record.is_default = !node.constructor_arguments.empty();
    record.has_initializer = node.initializer != nullptr;
    record.factory_declaration = node.annotations().array_factory_declaration;
    record.provided_by_library = node.provided_by_library;
    record.initializer_is_literal = is_literal_expression(node.initializer.get());
    record.owned = node.is_reference_value || node.is_object_value;
    record.variable_owned = node.is_reference_value;
    record.assignment_initialize = node.assign_initialized;
    record.assigned_from_other = node.assigned_from_other;
    record.default_constructed_first = node.default_constructed_first;
    record.adopt_initializer = node.constructed_in_place;
    record.argument_wrappers = *node.argument_texts;
    record.default_arguments = *node.default_argument_texts;
    record.reference_initialize = node.ref_handle_initialised;
    // The initializer, if there is one, takes position 0 and the arguments follow it, so
    // has_initializer decides whether the arguments start at 1 or at 0.
    if (node.initializer) add_expression(record, node.initializer.get(), model);
    for (const Expr* argument : node.argument_values()) add_expression(record, argument, model);
}

// Absent parts leave no placeholder, so the flags are needed to read the list. for (int i = 0; i <
// 3; i++, a++) gives the expressions i < 3, i++, a++ and two children, initializer and body; for
// (;;) gives no expressions and the body alone. No flag marks the initializer: the body is the
// last child.
void lower_for(IrStatement& record, const ForStmt& node, const CompilationModel& model) {
    record.kind = ir_for;
    record.has_condition = node.condition != nullptr;
    record.has_increment = node.increment != nullptr;
    if (node.condition) add_expression(record, node.condition.get(), model);
    if (node.increment) add_expression(record, node.increment.get(), model);
    for (const auto& increment : node.more_increments) add_expression(record, increment.get(), model);
    if (node.initializer) add_child(record, node.initializer.get(), model);
    add_child(record, node.body.get(), model);
}

void lower_switch(IrStatement& record, const SwitchStmt& node, const CompilationModel& model) {
    record.kind = ir_switch;
    add_expression(record, node.subject.get(), model);
    for (const SwitchCase& entry : node.cases) {
        // The reference stays valid through the iteration because the nested add_child calls grow
        // label.children, not record.children. A case record is built here without
        // lower_statement, so it gets no source node or position.
        IrStatement& label = record.children.emplace_back();
        label.kind = ir_switch_case;
        label.is_default = entry.value == nullptr;
        if (entry.value) label.expressions.push_back(lower_case_value(*entry.value, model));
        for (const auto& statement : entry.statements) add_child(label, statement.get(), model);
    }
}

void lower_foreach(IrStatement& record, const ForeachStmt& node, const CompilationModel& model) {
    record.kind = ir_foreach;
    for (const ForeachVariable& variable : node.variables) {
        IrStatement& declared = record.children.emplace_back();
        declared.kind = ir_variable;
        declared.text = variable.name;
        declared.type_text = variable.type_text;
        const std::string& resolved = variable.type_script.empty() ? variable.type_text : variable.type_script;
        // A variable declared auto keeps the default type with an empty name; its type_text still
        // says auto.
        if (resolved != "auto") declared.type = to_ir_type(resolve_type_text(resolved));
    }
    // The collection is the only expression, and the body goes in after the variables: foreach
    // (int x, int k : v) gives the children x, k, body.
    add_expression(record, node.collection.get(), model);
    add_child(record, node.body.get(), model);
}

// A node that matches no branch leaves the kind at its default, ir_no_statement, which is also
// what a null statement yields.
void lower_statement_kind(IrStatement& record, const Stmt& node, const CompilationModel& model) {
    if (node_cast<const EmptyStmt>(&node)) {
        record.kind = ir_empty;
    } else if (const auto* native = node_cast<const NativeCppBlockStmt>(&node)) {
        record.kind = ir_native_block;
        record.text = native->code;
    } else if (const auto* block = node_cast<const BlockStmt>(&node)) {
        record.kind = ir_block;
        for (const auto& statement : block->statements) add_child(record, statement.get(), model);
    } else if (const auto* expression = node_cast<const ExprStmt>(&node)) {
        record.kind = ir_expression;
        add_expression(record, expression->expression.get(), model);
    } else if (const auto* branch = node_cast<const IfStmt>(&node)) {
        record.kind = ir_if;
        add_expression(record, branch->condition.get(), model);
        add_child(record, branch->then_branch.get(), model);
        // The number of children tells whether an else exists: one without it, two with it.
        if (branch->else_branch) add_child(record, branch->else_branch.get(), model);
    } else if (const auto* loop = node_cast<const WhileStmt>(&node)) {
        record.kind = ir_while;
        add_expression(record, loop->condition.get(), model);
        add_child(record, loop->body.get(), model);
    } else if (const auto* result = node_cast<const ReturnStmt>(&node)) {
        record.kind = ir_return;
        if (result->value) add_expression(record, result->value.get(), model);
    } else if (node_cast<const BreakStmt>(&node)) {
        record.kind = ir_break;
    } else if (node_cast<const ContinueStmt>(&node)) {
        record.kind = ir_continue;
    } else if (const auto* label = node_cast<const AccessLabelStmt>(&node)) {
        record.kind = ir_access_label;
        record.text = label->label;
    } else if (const auto* loop = node_cast<const DoWhileStmt>(&node)) {
        // Same layout as a while loop, condition in expressions and body in children; only the
        // kind tells that the body runs first.
        record.kind = ir_do_while;
        add_expression(record, loop->condition.get(), model);
        add_child(record, loop->body.get(), model);
    } else if (const auto* loop = node_cast<const ForStmt>(&node)) {
        lower_for(record, *loop, model);
    } else if (const auto* choice = node_cast<const SwitchStmt>(&node)) {
        lower_switch(record, *choice, model);
    } else if (const auto* loop = node_cast<const ForeachStmt>(&node)) {
        lower_foreach(record, *loop, model);
    } else if (const auto* guarded = node_cast<const TryCatchStmt>(&node)) {
        record.kind = ir_try_catch;
        // Position separates the two bodies: child 0 is the try body, child 1 the catch body.
        add_child(record, guarded->try_body.get(), model);
        add_child(record, guarded->catch_body.get(), model);
    } else if (const auto* variable = node_cast<const VarDeclStmt>(&node)) {
        lower_variable(record, *variable, model);
    } else if (const auto* group = node_cast<const VarDeclGroupStmt>(&node)) {
        record.kind = ir_declaration_group;
        for (const auto& declaration : group->declarations) add_child(record, declaration.get(), model);
    }
}

} // namespace

IrStatement lower_statement(const Stmt* statement, const CompilationModel& model) {
    IrStatement record;
    if (!statement) return record;
    lower_statement_kind(record, *statement, model);
    // Set after the dispatch for whatever node was given, so a record of an unmatched class still
    // carries its position and cues.
    record.cues = statement->annotations().statement_cues;
    record.file = statement->file;
    record.line = statement->line;
    record.column = statement->column;
    // A plain pointer into the syntax tree, not ownership: the tree must outlive any use of
    // source.
    record.source = statement;
    return record;
}

} // namespace ZOQ::Compiler
