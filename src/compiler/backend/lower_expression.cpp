/*
 * Turns analysed syntax nodes into the back end's expression records, recursing through their
 * operands. For each node lower_kind chooses the record kind and fills the details that go with
 * it, then attach_expression_analysis adds the annotations and the type found by analysis. An
 * operand is complete before its parent adjusts it, for instance because it is assigned to.
 * Records keep a pointer to their syntax node, so the tree must outlive any use of that pointer.
 */
#include "backend/lowering.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "backend/operator_text.h"
#include "frontend/ast_expr.h"
#include "frontend/ast_stmt.h"
#include "frontend/operator_table.h"
#include "semantic/compilation_model.h"
#include "semantic/cpp_names.h"
#include "semantic/model_index.h"
#include "semantic/numeric_types.h"
#include "semantic/scoped_lookup.h"
#include "semantic/type_predicates.h"

namespace ZOQ::Compiler {
namespace {

// Spells a prefix operator; a token that is none of these gives an empty text instead of an error.
std::string unary_spelling(TokenKind op) {
    switch (op) {
    case TokenKind::plus:
        return "+";
    case TokenKind::minus:
        return "-";
    case TokenKind::bang:
        return "!";
    case TokenKind::tilde:
        return "~";
    case TokenKind::plus_plus:
        return "++";
    case TokenKind::minus_minus:
        return "--";
    case TokenKind::at:
        return "@";
    default:
        return "";
    }
}

// The power operators and "is" are settled here first; the other tokens go by their number to
// ir_operator_spelling.
std::string binary_spelling(TokenKind op) {
    if (op == TokenKind::star_star) return "**";
    if (op == TokenKind::star_star_assign) return "**=";
    if (op == TokenKind::kw_is) return "is";
    return ir_operator_spelling(int32_t(op));
}

// Copies what analysis left on the node itself and in the model's result table. An operand has
// been through this before its parent looks at it, which assign_through_conditional relies on for
// the type and copy_const_conditional for the source pointer.
void attach_expression_analysis(IrExpression& record, const Expr& node, const CompilationModel& model) {
    record.cues = node.annotations().statement_cues;
    record.conversion = node.annotations().string_operand_type;
    record.conversion_type = node.annotations().string_operand_cast;
    record.conversion_through_handle = node.annotations().string_operand_is_handle;
    record.string_byte = node.annotations().string_byte;
    record.string_byte_slot = node.annotations().string_byte_slot;
    record.property_slot_type = node.annotations().property_slot_type;
    record.number_conversion = node.annotations().number_conversion;
    record.conversion_method = node.annotations().conversion_method;
    record.reference_cast_method = node.annotations().implicit_cast_method;
    record.constructed_handle = node.annotations().constructed_handle;
    record.dereference = node.annotations().implicit_cast_to_value;
    record.held_value = node.annotations().held_value;
    record.adopting_owner = node.annotations().adopting_owner;
    record.reference_slot = node.annotations().reference_slot;
    record.copy_slot = node.annotations().copy_slot;
    record.output_conversion_type = node.annotations().output_conversion_type;
    record.const_receiver = node.annotations().const_receiver;
    record.source = &node;
    const ExprResult* analysis = model.expression_results.find(&node);
    // A node without a result keeps the default type and flags; its annotations have already been
    // copied.
    if (!analysis) return;
    record.type = to_ir_type(analysis->type);
    record.analysis_flag = analysis->has_type;
    record.analysis_text = analysis->symbol;
    record.analysis_text2 = analysis->setter_symbol;
    // The symbol kind is not enough here, because the mark belongs to the details of a plain name;
    // another node with the same symbol kind is left alone.
    if ((analysis->kind == symbol_local || analysis->kind == symbol_parameter) &&
        node_cast<const IdentifierExpr>(&node))
        record.identifier.edit().local_variable = true;
}

// A conditional that is assigned to gives the chosen variable itself, also in nested conditionals;
// a const object gives a copy, as does one chosen from two kinds of storage.
void assign_through_conditional(IrExpression& target) {
    // Targets of other kinds need no change, which also ends the recursion.
    if (target.kind != ir_conditional) return;
    target.conditional.edit().parenthesized_branches = true;
    // A copy asked for earlier, when the conditional itself was lowered, is kept. A const handle
    // does not force one, whereas a const value does.
    target.conditional.edit().copied = target.conditional->copied || (target.type.is_const && !target.type.is_handle);
    // Operand 0 is the condition, which is not assigned to; the branches follow at 1 and 2.
    for (size_t position = 1; position < target.operands.size(); ++position)
        assign_through_conditional(target.operands[position]);
}

// A conditional of const script objects as an operand gives a copy, which an operator method may change.
void copy_const_conditional(IrExpression& operand, const CompilationModel& model) {
    // The type comes from the model through the operand's source pointer. Only a const value of a
    // script class passes the tests below: handles, arrays and other types keep the form
    // lower_kind gave them.
    const ExprResult* chosen = model.expression_results.find(operand.source);
    if (operand.kind != ir_conditional || !chosen || !chosen->type.is_const || chosen->type.is_handle ||
        chosen->type.is_array || !is_script_class(lookup_scoped_name(model, chosen->type.name, "")))
        return;
    operand.conditional.edit().parenthesized_branches = true;
    operand.conditional.edit().copied = true;
}

void lower_into(std::vector<IrExpression>& list, const Expr* expression, const CompilationModel& model) {
    list.push_back(lower_expression(expression, model));
}

// A plugin function that its manifest exports under another native symbol
// is called by that symbol.
std::string plugin_export_spelling(const Expr* callee, const CompilationModel& model) {
    const auto* identifier = node_cast<const IdentifierExpr>(callee);
    if (!identifier) return "";
    const ExprResult* analysis = model.expression_results.find(callee);
    // A name that analysis tied to something other than a function, such as a local variable that
    // is called, must not be replaced by a plugin symbol of the same name. A name without a
    // result, or with symbol_none, is still looked up.
    if (analysis && analysis->kind != symbol_none && analysis->kind != symbol_function) return "";
    for (size_t index : functions_named(model, identifier->name)) {
        const FunctionInfo& function = model.functions[index];
        // The first function that qualifies decides, and one whose native name equals its script
        // name is passed over. A plugin function "log" with the native name "plugin_log" gives
        // "::plugin_log".
        if (!function.plugin_name.empty() && !function.native_name.empty() && function.native_name != function.name)
            return "::" + function.native_name;
    }
    return "";
}

// Records a resolved call. Operand 0 is the callee and the written arguments follow from 1 in
// source order; the resolution's argument map is carried beside them and not applied here. The
// call must already have its resolution, which is dereferenced without a test.
void lower_call(IrExpression& record, const CallExpr& call, const CompilationModel& model) {
    record.kind = ir_call;
    CallDetails& details = record.call.edit();
    const CallResolution& resolution = *call.resolution;
    details.argument_order = resolution.argument_map;
    details.default_texts = resolution.default_texts;
    for (size_t position = 0; position < resolution.default_expressions.size(); ++position) {
        const Expr* value = resolution.default_expressions[position];
        // Parameters without a default expression leave no gap in the two parallel lists: {null,
        // null, e} gives the single position 2 and the single value e.
        if (!value) continue;
        details.default_argument_positions.push_back(int64_t(position));
        details.default_arguments.push_back(lower_expression(value, model));
    }
    lower_into(record.operands, call.callee.get(), model);
    // A called name is the function, also where a global virtual property shares its name.
    if (node_cast<const IdentifierExpr>(call.callee.get())) {
        record.operands[0].accessor_call.clear();
        record.operands[0].setter_call.clear();
    }
    // A spelling chosen by analysis takes precedence; the plugin symbol only fills an empty one.
    if (record.operands[0].kind == ir_identifier && record.operands[0].identifier->spelling.empty())
        record.operands[0].identifier.edit().spelling = plugin_export_spelling(call.callee.get(), model);
    for (const auto& argument : call.arguments) lower_into(record.operands, argument.get(), model);
    details.fixed_call_text = resolution.signature_text;
    details.list_construction = call.is_list_construct;
    details.factory_declaration = call.annotations().array_factory_declaration;
    details.handle_construction = call.adopted;
    details.function_name = resolution.call_cpp_name;
    details.method_pointer = call.annotations().operator_method_pointer;
    details.default_wrappers = resolution.default_wrappers;
    details.argument_wrappers = resolution.argument_wrappers;
    details.print_object_arguments = resolution.print_any_arguments;
    details.print_enum_arguments = resolution.print_enum_descriptions;
    details.ordered_arguments = call.ordered_arguments;
    details.ordered_by_position = resolution.ordered_parameter_set;
    details.ordered_by_argument = resolution.ordered_argument_set;
    details.out_parameters = resolution.out_object_parameters;
    details.init_explicit_fields = call.base_constructor_call && call.track_member_init;
    details.call_line = call.call_line;
    details.call_column = call.call_column;
    // The void argument goes into a list of its own, so it does not shift the positions of the
    // real arguments among the operands.
    if (call.void_argument) lower_into(details.discarded_operands, call.void_argument.get(), model);
}

// Member indexed properties are called through their accessors' member
// pointers (by name, get_p and set_p, without one); free accessor functions
// through their C++ names and argument types.
void lower_index_details(IrExpression& record, const IndexExpr& index) {
    // Ordinary indexing through an operator method needs this pointer too, so it is recorded
    // before the return that lets only indexed properties through.
    if (const std::string& pointer = index.annotations().operator_method_pointer; !pointer.empty())
        record.index.edit().method_pointer = pointer;
    if (!index.indexed_property) return;
    IndexDetails& details = record.index.edit();
    details.indexed_property = true;
    details.getter_pointer = index.getter_text;
    details.setter_pointer = index.setter_text;
    details.setter_writes_index = index.setter_index_reference != 0;
    record.accessor_call = index.getter_function_text;
    record.setter_call = index.setter_function_text;
    // The getter's call text is used only where there is a getter function. A property with a
    // setter function alone, or with neither, takes the setter's text.
    details.index_type = index.getter_function_text.empty() ? index.setter_call_text : index.getter_call_text;
    details.index_text2 = index.setter_value_text;
}

// Types and names grow in step, so one index means the same parameter in both lists. A lambda
// without a body leaves details.body empty, which emit_lambda rejects as an unsupported
// expression.
void lower_lambda(IrExpression& record, const LambdaExpr& lambda, const CompilationModel& model) {
    record.kind = ir_lambda;
    LambdaDetails& details = record.lambda.edit();
    for (const ForeachVariable& parameter : lambda.parameters) {
        details.parameter_types.push_back(parameter.type_text);
        details.parameter_names.push_back(parameter.name);
    }
    if (lambda.body) details.body.push_back(lower_statement(lambda.body.get(), model));
    details.internal = lambda.internal;
}

// An integer literal as C++ reads it alike: separators and suffix letters dropped (the analysed type
// gives the C++ suffix), a decimal one without leading zeros (C++ would read it as octal), any other
// base in hexadecimal. Other number texts stay as written.
std::string integer_literal_text(const NumberExpr& number) {
    const std::string text = number.text;
    // Settled before the search for an exponent, because E is also a hexadecimal digit: 0x1E would
    // otherwise pass for a real number and stay as written.
    const bool hexadecimal = text.size() >= 3 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    if (number.is_character || (!hexadecimal && text.find_first_of(".eE") != std::string::npos)) return text;
    const IntegerLiteral literal = read_suffixed_integer_literal(text);
    if (literal.status != LiteralStatus::value) return text;
    // For example, 007 becomes 7, while 0xff goes on to the hexadecimal form below and becomes
    // 0xFF.
    if (literal.decimal) return std::to_string(literal.bits);
    // The prefix, at most 16 digits of a 64-bit value and the terminator take 19 bytes.
    char digits[24];
    std::snprintf(digits, sizeof digits, "0x%llX", static_cast<unsigned long long>(literal.bits));
    return digits;
}

// A real division or remainder of constants by -0.0, which the interpreter folds to 0.
bool folds_division_by_negative_zero(const BinaryExpr& binary, const CompilationModel& model) {
    if (binary.op != TokenKind::slash && binary.op != TokenKind::percent) return false;
    const ConstantResult divisor = evaluate_constant(binary.right.get(), model);
    // Negative zero compares equal to zero, so the sign bit is what tells them apart; a divisor of
    // 0.0 or an integer 0 does not match. The whole expression must be constant as well, so x /
    // -0.0 with a variable x remains a binary expression.
    return divisor.valid && divisor.is_float && divisor.value == 0 && std::signbit(divisor.value) &&
           evaluate_constant(&binary, model).valid;
}

// Tries the node classes in turn, and the first match fills the record. The folded division has to
// stand before the general binary case, since both match the same class and the general one would
// take every such node. A node that matches no case leaves the record with its default kind.
void lower_kind(IrExpression& record, const Expr& node, const CompilationModel& model) {
    if (const auto* placeholder = node_cast<const VoidExpr>(&node)) {
        record.kind = ir_void;
        record.type_text = placeholder->type_text;
    } else if (const auto* number = node_cast<const NumberExpr>(&node)) {
        record.kind = ir_number;
        record.text = integer_literal_text(*number);
        // An unsigned literal (every hexadecimal, binary and octal one) keeps its type in C++.
        if (const ExprResult* analysis = model.expression_results.find(&node); analysis && analysis->has_type) {
            // The text has lost any written suffix by now, so these flags carry it: 0xFF analysed
            // as uint keeps its digits and sets unsigned_suffix.
            if (analysis->type.name == "uint") record.number.edit().unsigned_suffix = true;
            if (analysis->type.name == "uint64") record.number.edit().long_unsigned_suffix = true;
        }
    } else if (const auto* string = node_cast<const StringExpr>(&node)) {
        record.kind = ir_string;
        record.text = string->value;
    } else if (const auto* identifier = node_cast<const IdentifierExpr>(&node)) {
        record.kind = ir_identifier;
        record.text = identifier->name;
        IdentifierDetails& details = record.identifier.edit();
        details.global_scope = identifier->is_global_scope;
        details.spelling = identifier->texts->cpp_text;
        // A global virtual property reads through its getter and is assigned through its setter.
        if (const ExprResult* analysis = model.expression_results.find(&node);
            analysis && analysis->kind == symbol_property) {
            record.accessor_call = analysis->symbol;
            record.setter_call = analysis->setter_symbol;
        }
    } else if (const auto* member = node_cast<const MemberAccessExpr>(&node)) {
        record.kind = ir_member_access;
        record.text = member->member;
        MemberDetails& details = record.member.edit();
        details.is_scope_access = member->is_scope_access;
        details.spelling = member->qualifier_text;
        // A script global named through its namespace takes its C++ name; a virtual property its accessors.
        const ExprResult* analysis = model.expression_results.find(&node);
        if (analysis && member->is_scope_access) {
            // A global that has no declaration in its result is not counted here and gets no C++
            // name of its own.
            details.global_variable = analysis->kind == symbol_global && analysis->declaration;
            if (details.global_variable)
                details.global_cpp_name = global_variable_own_cpp_name(analysis->symbol, model);
            // Only a property named through a scope gets its accessors here; one read from an
            // object is described by member_flag and setter_takes_variable below.
            if (analysis->kind == symbol_property) {
                record.accessor_call = analysis->symbol;
                record.setter_call = analysis->setter_symbol;
            }
        }
        details.member_flag = analysis && analysis->kind == symbol_property;
        // When member_flag is true analysis is not null, so the order of this test matters. A
        // setter with an out or inout parameter writes back, which needs a variable to refer to.
        details.setter_takes_variable = details.member_flag && (analysis->setter_reference == reference_out ||
                                                                analysis->setter_reference == reference_inout);
        details.field = analysis && analysis->kind == symbol_member_field;
        details.method = analysis && analysis->kind == symbol_method;
        details.shared_field = node.annotations().shared_field;
        details.field_class = node.annotations().hidden_field_class;
        lower_into(record.operands, member->object.get(), model);
    } else if (const auto* call = node_cast<const CallExpr>(&node)) {
        lower_call(record, *call, model);
    } else if (const auto* unary = node_cast<const UnaryExpr>(&node)) {
        record.kind = ir_unary;
        record.text = unary_spelling(unary->op);
        record.type_text = unary->type_text;
        lower_into(record.operands, unary->operand.get(), model);
        // Stepping writes to the operand, so in ++(c ? a : b) the conditional has to give a or b
        // itself and not its value.
        if (unary->op == TokenKind::plus_plus || unary->op == TokenKind::minus_minus)
            assign_through_conditional(record.operands[0]);
    } else if (const auto* index = node_cast<const IndexExpr>(&node)) {
        record.kind = ir_index;
        lower_into(record.operands, index->object.get(), model);
        // The object is operand 0 and the indices follow in source order; a missing first index
        // adds no operand.
        if (index->index) lower_into(record.operands, index->index.get(), model);
        for (const auto& more : index->more_indices) lower_into(record.operands, more.get(), model);
        lower_index_details(record, *index);
    } else if (node_cast<const ListDefaultExpr>(&node)) {
        record.kind = ir_list_default;
    } else if (const auto* array = node_cast<const ArrayLiteralExpr>(&node)) {
        record.kind = ir_array_literal;
        if (array->elements_are_handles || array->elements_are_values)
            record.list.edit() = {array->elements_are_handles, array->elements_are_values};
        for (const auto& element : array->elements) lower_into(record.operands, element.get(), model);
    } else if (const auto* conditional = node_cast<const ConditionalExpr>(&node)) {
        record.kind = ir_conditional;
        // A returned reference, and two variables of one type (which an output argument can take),
        // give the chosen variable itself; chosen functions are given as references to them, as a
        // function type is no value. So does an object beside a handle, which the handle shares.
        const ExprResult* chosen = model.expression_results.find(&node);
        // True for a branch that is an object itself and not a handle to one. A branch without an
        // analysed type counts as false.
        const auto shared_value = [&](const Expr* branch) {
            const ExprResult* value = model.expression_results.find(branch);
            return value && value->has_type && !value->type.is_handle &&
                   is_reference_type_value(value_type_of(value->type), "", model);
        };
        // With handles h and k and an object o, "c ? h : o" has a handle type and one object
        // branch, so it is shared, while "c ? h : k" is not.
        const bool shared = chosen && chosen->type.is_handle &&
                            (shared_value(conditional->when_true.get()) || shared_value(conditional->when_false.get()));
        if (conditional->yields_reference || shared ||
            (chosen && (chosen->kind == symbol_function || chosen->assignable)))
            record.conditional.edit().parenthesized_branches = true;
        // Replaces the details as a whole, so it has to come after the flag above and sets that
        // flag again along with the request for a copy.
        if (conditional->copies_chosen) record.conditional.edit() = {true, true, conditional->copy_into_handle};
        lower_into(record.operands, conditional->condition.get(), model);
        lower_into(record.operands, conditional->when_true.get(), model);
        lower_into(record.operands, conditional->when_false.get(), model);
    } else if (const auto* cast = node_cast<const CastExpr>(&node)) {
        record.kind = ir_cast;
        // The script spelling and the C++ text each fall back to target_type when they are empty,
        // independently of each other.
        record.text = cast->target_script.empty() ? cast->target_type : cast->target_script;
        record.type_text = cast->cpp_type_text.empty() ? cast->target_type : cast->cpp_type_text;
        lower_into(record.operands, cast->operand.get(), model);
    } else if (const auto* postfix = node_cast<const PostfixExpr>(&node)) {
        record.kind = ir_postfix;
        record.text = postfix->op == TokenKind::plus_plus ? "++" : postfix->op == TokenKind::minus_minus ? "--" : "";
        // The type is read from the model because the operand has not been lowered yet. A handle
        // or an array does not count as an enum step, whatever its type name.
        if (const ExprResult* stepped = model.expression_results.find(postfix->operand.get());
            stepped && stepped->has_type)
            record.enum_step =
                !stepped->type.is_handle && !stepped->type.is_array && is_enum_type(stepped->type, model);
        lower_into(record.operands, postfix->operand.get(), model);
        assign_through_conditional(record.operands[0]);
    } else if (const auto* folded = node_cast<const BinaryExpr>(&node);
               folded && folds_division_by_negative_zero(*folded, model)) {
        // The division becomes a plain literal without operands, so neither side is emitted: 1.0 /
        // -0.0 gives 0.0, or 0.0f where the result is 32 bits wide.
        record.kind = ir_number;
        record.text = evaluate_constant(folded, model).width == 32 ? "0.0f" : "0.0";
    } else if (const auto* binary = node_cast<const BinaryExpr>(&node)) {
        record.kind = ir_binary;
        record.text = binary_spelling(binary->op);
        BinaryDetails& details = record.binary.edit();
        details.operator_token = binary->op;
        details.operator_text = binary->type_text;
        details.operator_line = binary->operator_line;
        details.operator_column = binary->operator_column;
        details.ordered_operands = binary_needs_ordered_operands(*binary);
        // Worked out only where the operands must be ordered; in other expressions enum_left keeps
        // its default.
        if (const ExprResult* left = model.expression_results.find(binary->left.get());
            details.ordered_operands && left && left->has_type)
            details.enum_left = !left->type.is_handle && !left->type.is_array && is_enum_type(left->type, model);
        details.assign_through_handle = binary->handle_value_assign;
        details.const_operator_method = binary->annotations().const_operator_method;
        details.operator_method_pointer = binary->annotations().operator_method_pointer;
        details.operator_object_right = binary->annotations().operator_object_right;
        details.operator_flags[0] = binary->float_left_constant;
        details.operator_flags[1] = binary->float_right_constant;
        lower_into(record.operands, binary->left.get(), model);
        lower_into(record.operands, binary->right.get(), model);
        // The left side of an assignment has to be the chosen variable, so it must not go through
        // the copying that operands of the other operators get. In those, both sides are examined,
        // since either may be the object whose operator method is called.
        if (is_assignment_operator(binary->op))
            assign_through_conditional(record.operands[0]);
        else
            for (IrExpression& operand : record.operands) copy_const_conditional(operand, model);
    } else if (const auto* lambda = node_cast<const LambdaExpr>(&node)) {
        lower_lambda(record, *lambda, model);
    }
}

} // namespace

IrExpression lower_expression(const Expr* expression, const CompilationModel& model) {
    IrExpression record;
    // A null expression still gives a default record, so a parent that lowers an absent child
    // keeps the positions of its other operands.
    if (!expression) return record;
    lower_kind(record, *expression, model);
    attach_expression_analysis(record, *expression, model);
    return record;
}

// C++ leaves the evaluation order open for operators such as +, so the order has to be forced when
// one side has effects that the other could observe. A literal observes nothing: if f() has side
// effects, f() + 1 needs no ordering but f() + x does. A missing operand counts as not being a
// literal.
bool binary_needs_ordered_operands(const BinaryExpr& expression) {
    const Expr* left = expression.left.get();
    const Expr* right = expression.right.get();
    // The literal tests first: a long chain of "+ 1" is then read in linear time.
    return ((!right || !is_literal_expression(right)) && expression_has_side_effects(left)) ||
           ((!left || !is_literal_expression(left)) && expression_has_side_effects(right));
}

} // namespace ZOQ::Compiler
