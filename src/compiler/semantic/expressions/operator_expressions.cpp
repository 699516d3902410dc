#include "semantic/expressions/operator_expressions.h"

#include <algorithm>
#include <optional>

#include "frontend/ast.h"
#include "frontend/operator_table.h"
#include "registry/compiler_options.h"
#include "registry/module_namespaces.h"
#include "semantic/analysis_context.h"
#include "semantic/call_utilities.h"
#include "semantic/compilation_model.h"
#include "semantic/conversion_cost.h"
#include "semantic/cpp_names.h"
#include "semantic/expression_names.h"
#include "semantic/expressions/binary_operator_checks.h"
#include "semantic/expressions/class_operators.h"
#include "semantic/expressions/expression_compiler.h"
#include "semantic/expressions/identifier_text.h"
#include "semantic/expressions/implicit_conversion.h"
#include "semantic/expressions/indexed_properties.h"
#include "semantic/expressions/intrinsic_methods.h"
#include "semantic/expressions/member_access_checks.h"
#include "semantic/expressions/signed_comparisons.h"
#include "semantic/expressions/string_operands.h"
#include "semantic/member_lookup.h"
#include "semantic/method_pointers.h"
#include "semantic/model_index.h"
#include "semantic/name_resolution.h"
#include "semantic/numeric_types.h"
#include "semantic/overload_selection.h"
#include "semantic/scoped_lookup.h"
#include "semantic/script_type_name.h"
#include "semantic/shared_code.h"
#include "semantic/statement_flow.h"
#include "semantic/statements/class_bases.h"
#include "semantic/statements/constructor_resolution.h"
#include "semantic/statements/control_flow.h"
#include "semantic/statements/initializer_checks.h"
#include "semantic/statements/type_symbols.h"
#include "semantic/type_predicates.h"
#include "semantic/type_text_utilities.h"

namespace ZOQ::Compiler {
namespace {

constexpr const char* kExponentOverflow = "Overflow in exponent operation";

void error_at(const AnalysisContext& context, CompilationModel& model, const ASTNode& node, std::string message) {
    if (node.line > 0)
        report_error(model, context_file(context), node.line, node.column, std::move(message));
    else
        report_at_statement(context, model, std::move(message));
}

// "p++" or "++p" of a property: no step through accessors, nor a read of it beside that.
void report_combined_property_step(AnalysisContext& context, const ASTNode& step, const Expr& property,
                                   CompilationModel& model) {
    withdraw_unread_property(context, model, &property);
    error_at(context, model, step,
             "Invalid reference. Property accessors cannot be used in combined read/write operations");
}

bool is_plain(const SemanticType& type) { return !type.is_handle && !type.is_array; }

bool is_arithmetic_assignment(TokenKind op) {
    return op == TokenKind::plus_assign || op == TokenKind::minus_assign || op == TokenKind::star_assign ||
           op == TokenKind::slash_assign || op == TokenKind::percent_assign || op == TokenKind::star_star_assign;
}

bool is_boolean_result(TokenKind op) {
    switch (op) {
    case TokenKind::equal_equal:
    case TokenKind::not_equal:
    case TokenKind::less:
    case TokenKind::less_equal:
    case TokenKind::greater:
    case TokenKind::greater_equal:
    case TokenKind::and_and:
    case TokenKind::or_or:
    case TokenKind::caret_caret:
    case TokenKind::kw_is:
        return true;
    default:
        return false;
    }
}

// Two unsigned integers narrower than 32 bits: C++ would promote them to int, the language
// computes in uint.
bool is_small_unsigned_pair(const BinaryExpr& binary, const SemanticType& a, const SemanticType& b) {
    if (binary.op == TokenKind::shift_left || binary.op == TokenKind::shift_right ||
        binary.op == TokenKind::shift_right_unsigned)
        return false;
    int32_t width_a = 0, width_b = 0;
    bool signed_a = true, signed_b = true;
    return integer_type_info(a, width_a, signed_a) && integer_type_info(b, width_b, signed_b) && !signed_a &&
           !signed_b && width_a < 4 && width_b < 4;
}

// "-" between two unsigned integer constants of one type whose difference is negative runs signed.
std::string signed_constant_difference(const BinaryExpr& binary, const ExprResult& left, const ExprResult& right) {
    if (binary.op != TokenKind::minus || !types_equal(left.type, right.type) || !is_plain(left.type)) return {};
    const std::string& name = left.type.name;
    if (name != "uint" && name != "uint32" && name != "uint64") return {};
    const std::optional<uint64_t> a = evaluate_integer_literal(binary.left.get());
    const std::optional<uint64_t> b = a ? evaluate_integer_literal(binary.right.get()) : std::nullopt;
    if (!b || *a >= *b) return {};
    return name == "uint64" ? "int64" : "int";
}

// A double constant beside a float variable is converted to float first: f == 0.1 compares floats.
bool mark_float_constant(BinaryExpr& binary, const ExprResult& left, const ExprResult& right) {
    const auto is = [](const ExprResult& value, const char* name) { return is_plain_type_named(value, name); };
    if (is(left, "float") && is(right, "double") && is_numeric_constant_expression(binary.right.get()) &&
        !is_numeric_constant_expression(binary.left.get()))
        binary.float_right_constant = true;
    else if (is(right, "float") && is(left, "double") && is_numeric_constant_expression(binary.left.get()) &&
             !is_numeric_constant_expression(binary.right.get()))
        binary.float_left_constant = true;
    return binary.float_left_constant || binary.float_right_constant;
}

// A const dictionary gives its values as const references, which nothing is assigned to.
void check_const_dictionary_target(const AnalysisContext& context, const BinaryExpr& binary, CompilationModel& model) {
    const bool assignment = binary.op == TokenKind::assign;
    const SourcePosition at = expression_start_position(assignment ? binary.right.get() : binary.left.get());
    const ExprResult* value = model.expression_results.find(binary.right.get());
    if (assignment && (!value || !value->has_type)) return;
    std::string message = "Illegal operation on 'const dictionaryValue'";
    if (assignment) {
        SemanticType shown = value->type;
        shown.is_const = shown.is_const || is_numeric_constant_expression(binary.right.get()) ||
                         node_cast<const StringExpr>(binary.right.get());
        message = "Can't implicitly convert from '" + script_type_name(shown) + "' to 'const dictionaryValue&'.";
    }
    report_error(model, context_file(context), at.line, at.column, message);
}

bool is_read_only_field(const ExprResult& value) { return value.kind == symbol_member_field && !value.assignable; }

bool is_primitive_value(const ExprResult* result) {
    return result && result->has_type && is_plain(result->type) && is_primitive_type_name(result->type.name);
}

bool is_number_or_enum_value(const ExprResult& value, const CompilationModel& model) {
    ExprResult named = value; // a typedef is the type it names
    named.type = through_typedef(value.type, model);
    return is_primitive_value(&named) || (named.has_type && is_plain(named.type) && is_enum_type(named.type, model));
}

// What a script opIndex returns by value is a temporary: a number, an enum value or an object of a
// script class there is no l-value (a string is assigned as any temporary object is).
bool is_temporary_index_result(const ExprResult& result, const std::string& scope, const CompilationModel& model) {
    if (!result.has_type || result.type.reference != reference_none || !is_plain(result.type)) return false;
    const ClassInfo* record = lookup_scoped_name(model, result.type.name, scope);
    return is_number_or_enum_value(result, model) || (record && record->is_class && !record->is_api);
}

// An opIndex result that is no l-value (see is_temporary_index_result).
bool is_temporary_index(const Expr* target, const CompilationModel& model) {
    const auto* index = node_cast<const IndexExpr>(target);
    const ExprResult* result = index && !index->indexed_property ? model.expression_results.find(index) : nullptr;
    const ExprResult* object = result ? model.expression_results.find(index->object.get()) : nullptr;
    return object && object->has_type && !object->type.is_array && result->has_type && !result->assignable;
}

// The object of a field reached, through value fields, from an object that a call returns by value
// or constructs from arguments (a default-constructed object is a variable).
bool is_in_returned_value(const MemberAccessExpr& member, const CompilationModel& model) {
    for (const Expr* object = member.object.get();;) {
        const ExprResult* value = model.expression_results.find(object);
        if (!value || !value->has_type || !is_plain(value->type)) return false;
        if (const auto* call = node_cast<const CallExpr>(object))
            return !(call->constructor_call && call->arguments.empty()) && value->type.reference == reference_none;
        const auto* inner = node_cast<const MemberAccessExpr>(object);
        if (!inner || inner->is_scope_access || value->kind != symbol_member_field) return false;
        object = inner->object.get();
    }
}

// A number, enum or handle field (the handle written "@") of an object that a call returns by value.
bool is_field_of_returned_value(const Expr* target, const CompilationModel& model) {
    const auto* handle = node_cast<const UnaryExpr>(target);
    const bool rebound = handle && handle->op == TokenKind::at;
    const auto* member = node_cast<const MemberAccessExpr>(rebound ? handle->operand.get() : target);
    const ExprResult* field = member ? model.expression_results.find(member) : nullptr;
    if (!field || field->kind != symbol_member_field || !field->has_type || field->type.is_array) return false;
    const bool held = rebound ? field->type.is_handle : is_number_or_enum_value(*field, model);
    return held && is_in_returned_value(*member, model);
}

// A target the language refuses as an l-value: a literal, the number an operator yields, and a
// conditional with a branch that is a conditional, a property accessor or such a target itself, or
// whose number is no variable (a branch is const, or the branches differ in type); a field of the
// copy of an object chosen from two kinds of storage, or of an object a call returns.
bool is_not_lvalue(const Expr* target, const CompilationModel& model) {
    if (node_cast<const NumberExpr>(target) || node_cast<const StringExpr>(target)) return true;
    if (is_field_of_returned_value(target, model) || is_temporary_index(target, model)) return true;
    const auto* member = node_cast<const MemberAccessExpr>(target);
    const auto* copy = member ? node_cast<const ConditionalExpr>(member->object.get()) : nullptr;
    if (copy && copy->copies_chosen) return true;
    const ExprResult* result = model.expression_results.find(target);
    if (result && result->kind == symbol_enum_value) return true;
    // A conversion to a primitive yields a value, as does a call that returns a number, bool or enum
    // value other than by reference.
    if (const auto* call = node_cast<const CallExpr>(target)) {
        const auto* callee = node_cast<const IdentifierExpr>(call->callee.get());
        return (callee && is_primitive_type_name(std::string(callee->name))) ||
               (result && result->type.reference == reference_none && is_number_or_enum_value(*result, model));
    }
    if (const auto* choice = node_cast<const ConditionalExpr>(target)) {
        // A number chosen (a typedef's too) is a variable only when both branches are; a number
        // beside an object is made the object's type, no variable.
        const bool number = result && is_number_or_enum_value(*result, model);
        const auto refused = [&](const Expr* branch) {
            const ExprResult* value = model.expression_results.find(branch);
            return node_cast<const ConditionalExpr>(branch) || is_not_lvalue(branch, model) ||
                   (value && (value->kind == symbol_property || value->kind == symbol_enum_value)) ||
                   (number && value && value->type.is_const) ||
                   (result && result->has_type && !number && value && is_number_or_enum_value(*value, model));
        };
        return refused(choice->when_true.get()) || refused(choice->when_false.get()) || (number && !result->assignable);
    }
    const auto* binary = node_cast<const BinaryExpr>(target);
    const auto* unary = node_cast<const UnaryExpr>(target);
    if ((binary && is_assignment_operator(binary->op)) || (unary && unary->op == TokenKind::at) ||
        (!binary && !unary && !node_cast<const PostfixExpr>(target)))
        return false;
    // An operator gives a number or an enum value, no variable.
    return result && is_number_or_enum_value(*result, model);
}

// "@e = ..." rebinds a handle variable: e holds a handle, and "@(c ? a : b)" chooses one of two such.
bool rebinds_no_handle_variable(const Expr* target, const CompilationModel& model) {
    if (!is_handle_expression(target)) return false;
    const Expr* operand = static_cast<const UnaryExpr*>(target)->operand.get();
    const ExprResult* chosen = model.expression_results.find(operand);
    if (!chosen || !chosen->has_type) return false;
    if (node_cast<const ConditionalExpr>(operand)) return !chosen->assignable;
    // What a call returns is a value, unless the call returns a reference.
    if (node_cast<const CallExpr>(operand) && chosen->type.reference == reference_none) return true;
    // An array or a script object held by value has no handle of its own to rebind.
    const SemanticType& type = chosen->type;
    return !type.is_handle && (type.is_array || is_script_class(lookup_scoped_name(model, type.name, std::string())));
}

// The number type of a branch, a typedef seen through; empty for any other value.
std::string branch_number_type(const Expr* branch, const CompilationModel& model) {
    const ExprResult* found = model.expression_results.find(branch);
    if (!found) return {};
    ExprResult value = *found;
    value.type = through_typedef(found->type, model);
    return is_primitive_value(&value) ? value.type.name : std::string();
}

// Numbers of two types in a conditional meet in a value, which no conversion makes a variable.
bool has_mixed_number_branches(const Expr* target, const CompilationModel& model) {
    const auto* choice = node_cast<const ConditionalExpr>(target);
    if (!choice) return false;
    const std::string first = branch_number_type(choice->when_true.get(), model);
    const std::string second = branch_number_type(choice->when_false.get(), model);
    return !first.empty() && !second.empty() && first != second;
}

// A value assignment to a const array or object, or through a handle to a const object (also an
// array's element), writes that object; null clears the handle. A conditional of const objects
// gives a copy.
bool assigns_const_object(const BinaryExpr& binary, const ExprResult& left, const CompilationModel& model) {
    if (binary.op != TokenKind::assign || !left.has_type || is_handle_expression(binary.left.get())) return false;
    const ExprResult* value = model.expression_results.find(binary.right.get());
    if (value && value->has_type && value->type.name == "null") return false;
    if (left.type.is_array) return is_const_array_value(left.type);
    const ClassInfo* record = lookup_scoped_name(model, left.type.name, std::string());
    const bool object = record && (record->is_class || record->is_interface) && !record->is_funcdef &&
                        !node_cast<const ConditionalExpr>(binary.left.get());
    return left.type.is_const && (left.type.is_handle || object);
}

// "@d[key] = h" of a const dictionary, whose values take no handle.
bool rebinds_const_dictionary_value(const BinaryExpr& binary, const CompilationModel& model) {
    const auto* handle = node_cast<const UnaryExpr>(binary.left.get());
    const auto* index =
        handle && handle->op == TokenKind::at ? node_cast<const IndexExpr>(handle->operand.get()) : nullptr;
    const ExprResult* object = index ? model.expression_results.find(index->object.get()) : nullptr;
    return object && object->has_type && object->type.is_const && !object->type.is_array &&
           object->type.name == "dictionary";
}

void check_assignment_target(const AnalysisContext& context, const BinaryExpr& binary, const ExprResult& left,
                             CompilationModel& model) {
    if (has_mixed_number_branches(binary.left.get(), model)) {
        const auto* choice = static_cast<const ConditionalExpr*>(binary.left.get());
        const SourcePosition at = expression_start_position(choice->condition.get());
        report_error(model, context_file(context), at.line, at.column,
                     "Can't find unambiguous implicit conversion to make both expressions have the same type");
        return;
    }
    // A cast gives a handle, no variable that "@" could rebind.
    if (const auto* handle = node_cast<const UnaryExpr>(binary.left.get());
        handle && handle->op == TokenKind::at && node_cast<const CastExpr>(handle->operand.get())) {
        const SourcePosition at = expression_start_position(binary.left.get());
        report_error(model, context_file(context), at.line, at.column, "Not a valid reference");
        return;
    }
    if (rebinds_const_dictionary_value(binary, model)) {
        error_at(context, model, binary,
                 "No appropriate opHndlAssign method found in 'const dictionaryValue' for handle assignment");
        return;
    }
    if (is_not_lvalue(binary.left.get(), model) || rebinds_no_handle_variable(binary.left.get(), model)) {
        const SourcePosition at = expression_start_position(binary.left.get());
        report_error(model, context_file(context), at.line, at.column, "Expression is not an l-value");
        return;
    }
    if (const auto* index = node_cast<const IndexExpr>(binary.left.get())) {
        const ExprResult* object = model.expression_results.find(index->object.get());
        // So is what an opIndex returns as const.
        const bool const_result =
            left.has_type && left.type.is_const && !left.type.is_handle && !index->indexed_property;
        if (object && object->has_type &&
            (is_const_array_value(object->type) || const_result ||
             (left.type.is_const && is_string_element(index, model)) || assigns_const_object(binary, left, model)))
            error_at(context, model, binary, "Reference is read-only");
        else if (object && object->has_type && object->type.is_const && !object->type.is_array &&
                 object->type.name == "dictionary")
            check_const_dictionary_target(context, binary, model);
        return;
    }
    // A handle field, written with "@" or without, is read-only in a const method, as through this.
    const auto* handle = node_cast<const UnaryExpr>(binary.left.get());
    const Expr* target = handle && handle->op == TokenKind::at ? handle->operand.get() : binary.left.get();
    if (node_cast<const IdentifierExpr>(target) && left.kind == symbol_member_field && left.type.is_handle &&
        !context.const_method_class.empty()) {
        error_at(context, model, binary, "Reference is read-only");
        return;
    }
    if (is_read_only_field(left)) {
        if (!is_number_or_enum_value(left, model)) {
            // A const object's string, array or object field is assigned through a method of its own,
            // which for the compound assignments a const one lacks (arrays and objects report it with
            // the missing method).
            if (binary.op == TokenKind::assign)
                error_at(context, model, binary, "Reference is read-only");
            else if (is_plain_type_named(left, "string")) {
                const SourcePosition at = expression_start_position(binary.left.get());
                report_error(model, context_file(context), at.line, at.column, "Illegal operation on 'const string'");
            }
            return;
        }
        // A number field of a const local or parameter is reached through a value, not a reference.
        const auto* member = node_cast<const MemberAccessExpr>(binary.left.get());
        const ExprResult* object = member ? model.expression_results.find(member->object.get()) : nullptr;
        const auto* name = member ? node_cast<const IdentifierExpr>(member->object.get()) : nullptr;
        if (object && name && name->name != "this" && !object->type.is_handle &&
            (object->kind == symbol_local || object->kind == symbol_parameter)) {
            const SourcePosition at = expression_start_position(binary.left.get());
            report_error(model, context_file(context), at.line, at.column, "Expression is not an l-value");
        } else {
            error_at(context, model, binary, "Reference is read-only");
        }
        return;
    }
    if (assigns_const_object(binary, left, model)) {
        error_at(context, model, binary, "Reference is read-only");
        return;
    }
    // A const reference that a function returns is read-only.
    if (node_cast<const CallExpr>(binary.left.get()) && left.has_type && left.type.is_const && !left.type.is_handle) {
        error_at(context, model, binary, "Reference is read-only");
        return;
    }
    const auto* scoped = node_cast<const MemberAccessExpr>(binary.left.get());
    const bool named = node_cast<const IdentifierExpr>(binary.left.get()) || (scoped && scoped->is_scope_access);
    if (!left.has_type || !is_plain(left.type) || !named) return;
    const bool basic =
        is_primitive_type_name(left.type.name) || left.type.name == "string" || is_enum_type(left.type, model);
    if (!basic) return;
    if ((left.kind == symbol_local || left.kind == symbol_parameter || left.kind == symbol_global) &&
        left.type.is_const) {
        const SourcePosition at = expression_start_position(binary.left.get());
        report_error(model, context_file(context), at.line, at.column, "Expression is not an l-value");
    } else if (left.kind == symbol_member_field && !context.const_method_class.empty())
        error_at(context, model, binary, "Reference is read-only");
}

void check_condition_operand(const AnalysisContext& context, const BinaryExpr& binary, const ExprResult& operand,
                             CompilationModel& model) {
    if (!operand.has_type) return;
    const bool value_type = is_condition_value_type(operand) || is_plain_type_named(operand, "void");
    const std::string shown = value_type ? std::string() : condition_type_text(operand);
    if (!shown.empty() && !has_bool_conversion(operand))
        error_at(context, model, binary, "Can't implicitly convert from '" + shown + "' to 'bool'.");
    if (!shown.empty() || value_type)
        error_at(context, model, binary,
                 "No conversion from '" + (shown.empty() ? operand.type.name : shown) + "' to 'bool' available.");
}

// "=" to a value: types whose values cannot be assigned, the copy assignment
// of script classes; "=" to a handle adopts a constructed value.
bool is_null_value(const Expr* expression, const ExprResult& value) {
    const auto* number = node_cast<const NumberExpr>(expression);
    const auto* identifier = node_cast<const IdentifierExpr>(expression);
    return (number && number->text == "nullptr") || (identifier && identifier->name == "null") ||
           value.type.name == "null";
}

// "@h = v" rebinds the handle, sharing a value's storage; "h = v" assigns
// the object behind the handle, unless the value is null or a function.
void mark_handle_assignment(BinaryExpr& binary, const ExprResult& left, const ExprResult& right,
                            const CompilationModel& model) {
    const auto* target = node_cast<const UnaryExpr>(binary.left.get());
    if (target && target->op == TokenKind::at) {
        share_value_into_handle(binary.right.get(), left.type, model);
        return;
    }
    if (is_null_value(binary.right.get(), right) || left.kind == symbol_property) return;
    const ClassInfo* record = lookup_scoped_name(model, left.type.name, std::string());
    if (record && record->is_funcdef) return;
    binary.handle_value_assign = !is_non_array_index_expression(binary.left.get(), model);
}

// An operand that the chosen operator method cannot take: a copy that its class cannot make, or a
// constant or read-only value for an &inout parameter.
void report_unpassable_operand(const AnalysisContext& context, const BinaryExpr& binary, const ExprResult& left,
                               const ExprResult& right, const std::string& scope, CompilationModel& model) {
    const auto [argument, record] = uncopyable_operator_argument(binary, left, right, scope, model);
    if (report_copy_without_default_constructor(context_file(context), argument, record, model)) return;
    const Expr* constant = constant_reference_operand(binary, left, right);
    if (!constant) return;
    const SourcePosition at = expression_start_position(constant);
    report_error(model, context_file(context), at.line, at.column,
                 constant->annotations().unwritable_output ? "Output argument expression is not assignable"
                                                           : "Not a valid reference");
}

// A conditional that chooses a function gives a handle of it, which takes no "@".
bool chooses_function(const Expr* operand, const CompilationModel& model) {
    const auto* choice = node_cast<const ConditionalExpr>(operand);
    if (!choice) return false;
    for (const Expr* branch : {choice->when_true.get(), choice->when_false.get()}) {
        const ExprResult* value = branch ? model.expression_results.find(branch) : nullptr;
        if (value && (value->kind == symbol_function || value->kind == symbol_method) &&
            !node_cast<const CallExpr>(branch))
            return true;
    }
    return false;
}

// A ref handle takes no number, string or engine value: "@r = 5" has no handle to take. A ref has no
// value assignment at all: "r = v" is refused, and null is no value of it.
void report_unheld_by_ref(const AnalysisContext& context, const BinaryExpr& binary, const ExprResult& right,
                          CompilationModel& model) {
    const SourcePosition at = expression_start_position(binary.right.get());
    if (is_handle_expression(binary.left.get()))
        report_error(model, context_file(context), at.line, at.column, "Object handle is not supported for this type");
    else if (is_null_value(binary.right.get(), right))
        report_error(model, context_file(context), at.line, at.column,
                     "Can't implicitly convert from '<null handle>' to 'ref&'.");
    else
        error_at(context, model, binary, "No appropriate opAssign method found in 'ref' for value assignment");
}

// A class whose copy assignments all take a non-const reference.
bool copies_from_mutable_only(const ClassInfo& record, const CompilationModel& model) {
    bool found = false;
    for (size_t position : functions_owned_by(model, record.name)) {
        const FunctionInfo& function = model.functions[position];
        if (function.is_constructor || !is_copy_constructor_or_assignment(function, model)) continue;
        if (function.parameters[0].type.is_const) return false;
        found = true;
    }
    return found;
}

// An opAssign of the class that takes a handle of it: "=" between handles gives it the right one.
bool assigns_from_handle(const ClassInfo& record, const ExprResult& right, const CompilationModel& model) {
    if (!right.type.is_handle) return false;
    for (size_t position : functions_owned_by(model, record.name)) {
        const FunctionInfo& function = model.functions[position];
        if (function.is_constructor || unqualified_name(function.name) != "opAssign" || function.parameters.size() != 1)
            continue;
        const SemanticType& type = function.parameters[0].type;
        if (!type.is_handle || type.is_array || (right.type.is_const && !type.is_const)) continue;
        if (lookup_scoped_name(model, type.name, name_scope(record.name)) == &record) return true;
    }
    return false;
}

// "=" of an object of the class to a value of it, or to the object behind a handle: the class's
// copy assignment is required where it declares assignments.
void check_copy_assignment(const AnalysisContext& context, BinaryExpr& binary, const ClassInfo& record,
                           const ExprResult& right, const std::string& scope, CompilationModel& model) {
    if (record.is_api || !record.is_class || !right.has_type || right.type.is_array) return;
    if (lookup_scoped_name(model, right.type.name, scope) != &record) return;
    bool declares_assignment = false;
    if (!find_copy_assign_method(record, model, declares_assignment) && declares_assignment &&
        !has_implicit_conversion_method(record, model)) {
        error_at(context, model, binary,
                 "No appropriate opAssign method found in '" + unqualified_name(record.name) +
                     "' for value assignment");
        return;
    }
    if (copies_from_mutable_only(record, model)) pass_to_mutable_copy_assignment(*binary.right, right);
}

void check_value_assignment(const AnalysisContext& context, BinaryExpr& binary, const ExprResult& left,
                            const ExprResult& right, const std::string& scope, CompilationModel& model) {
    const ClassInfo* record = lookup_scoped_name(model, left.type.name, scope);
    if (left.type.is_handle) {
        if (left.type.name == "ref" && !left.type.is_array &&
            (!is_handle_expression(binary.left.get()) || ref_cannot_hold(right, model))) {
            report_unheld_by_ref(context, binary, right, model);
            return;
        }
        const ClassInfo* value = right.has_type ? lookup_scoped_name(model, right.type.name, scope) : nullptr;
        const bool class_value = value && (value->is_class || value->is_interface);
        if (!is_non_array_index_expression(binary.left.get(), model) || class_value)
            adopt_constructed_value(binary.right.get());
        mark_handle_assignment(binary, left, right, model);
        if (binary.handle_value_assign && record && !left.type.is_array && !assigns_from_handle(*record, right, model))
            check_copy_assignment(context, binary, *record, right, scope, model);
        return;
    }
    if (left.type.is_array || !record) return;
    if (record->no_value_assignment) {
        error_at(context, model, binary,
                 "No appropriate opAssign method found in '" + record->name +
                     "' for value assignment; use a handle assignment (@) instead");
        return;
    }
    check_copy_assignment(context, binary, *record, right, scope, model);
}

// The set accessor an assignment calls, as the interpreter names a call of it: the owner, the
// accessor and the types of the indices and the value.
std::string setter_call_text(const AnalysisContext& context, const BinaryExpr& binary, const ExprResult& left,
                             const std::string& value_text, const CompilationModel& model) {
    const Expr* target = binary.left.get();
    if (const auto* handle = node_cast<const UnaryExpr>(target); handle && handle->op == TokenKind::at)
        target = handle->operand.get();
    std::vector<const Expr*> indices;
    const auto* index = node_cast<const IndexExpr>(target);
    if (index) {
        indices.push_back(index->index.get());
        for (const auto& more : index->more_indices) indices.push_back(more.get());
        target = index->object.get();
    }
    const bool method = left.setter_symbol.starts_with("this->");
    std::string text = method ? unqualified_name(context.current_class) + "::" : std::string();
    if (const auto* name = node_cast<const IdentifierExpr>(target)) text += "set_" + name->name;
    if (const auto* member = node_cast<const MemberAccessExpr>(target)) {
        const ExprResult* object = model.expression_results.find(member->object.get());
        text = member->is_scope_access || !object || !object->has_type ? std::string()
                                                                       : unqualified_name(object->type.name) + "::";
        text += "set_" + member->member;
    }
    text += "(";
    for (const Expr* argument : indices) {
        const ExprResult* value = model.expression_results.find(argument);
        text += (value ? conversion_source_text(argument, *value, model, true) : "?") + ", ";
    }
    return text + value_text + ")";
}

// The number a compound assignment gives the set accessor, as the operation types it: 8- and 16-bit
// integers are carried in 32 bits, a shift has its left operand's type, a real constant beside a
// float is a float. None for other operands.
std::optional<SemanticType> compound_number_type(const BinaryExpr& binary, const ExprResult& left,
                                                 const ExprResult& right) {
    if (!is_numeric_operand_type(left) || !is_numeric_operand_type(right)) return std::nullopt;
    const bool constant = is_numeric_constant_expression(binary.right.get());
    if (binary.op == TokenKind::shift_left_assign || binary.op == TokenKind::shift_right_assign ||
        binary.op == TokenKind::shift_right_unsigned_assign)
        return arithmetic_type(std::string(), left, left);
    if (is_plain_type_named(left, "float") && is_plain_type_named(right, "double") && constant)
        return resolve_type_text("float");
    return arithmetic_type(mixed_sign_result_type(left.type, right.type, false, constant), left, right);
}

// A set accessor taking its value by a reference it writes takes from a compound assignment only a
// number of the property's own type.
void check_compound_setter_value(const AnalysisContext& context, const BinaryExpr& binary, const ExprResult& left,
                                 const ExprResult& right, CompilationModel& model) {
    if (left.setter_reference != reference_out && left.setter_reference != reference_inout) return;
    const std::optional<SemanticType> value = compound_number_type(binary, left, right);
    if (!value || types_equal(*value, value_type_of(left.type))) return;
    error_at(context, model, binary,
             "No matching signatures to '" + setter_call_text(context, binary, left, script_type_name(*value), model) +
                 "'");
}

// A value assigned through a set accessor must convert to the accessor's value type, and be a
// variable of that type when the accessor takes it by a reference it writes.
void check_setter_value(const AnalysisContext& context, const BinaryExpr& binary, const ExprResult& left,
                        const ExprResult& right, CompilationModel& model) {
    if (left.setter_symbol.empty() || !left.has_type || !right.has_type) return;
    if (binary.op != TokenKind::assign) {
        check_compound_setter_value(context, binary, left, right, model);
        return;
    }
    SemanticType parameter = left.type;
    const bool written = left.setter_reference == reference_out || left.setter_reference == reference_inout;
    parameter.reference = written && !parameter.is_const ? left.setter_reference : reference_none;
    if (parameter.reference == reference_out && !is_writable(right)) {
        const SourcePosition at = expression_start_position(binary.right.get());
        report_error(model, context_file(context), at.line, at.column, "Output argument expression is not assignable");
        return;
    }
    if (conversion_cost(right, parameter, model) >= 0) return;
    error_at(context, model, binary,
             "No matching signatures to '" +
                 setter_call_text(context, binary, left, conversion_source_text(binary.right.get(), right, model, true),
                                  model) +
                 "'");
}

// "@p = …" of a property whose accessors take and give no handle.
bool assigns_handle_of_value_property(const BinaryExpr& binary, const ExprResult& left, const CompilationModel& model) {
    if (left.kind != symbol_property || left.setter_symbol.empty() || !is_handle_expression(binary.left.get()))
        return false;
    const ExprResult* property =
        model.expression_results.find(static_cast<const UnaryExpr*>(binary.left.get())->operand.get());
    return property && property->has_type && !property->type.is_handle;
}

bool is_division(TokenKind op) {
    return op == TokenKind::slash || op == TokenKind::percent || op == TokenKind::slash_assign ||
           op == TokenKind::percent_assign;
}

void report_divide_by_zero(const BinaryExpr& binary, std::string file, CompilationModel& model) {
    const bool at_operator = binary.operator_line > 0;
    report_error(model, std::move(file), at_operator ? binary.operator_line : binary.line,
                 at_operator ? binary.operator_column : binary.column, "Divide by zero");
}

// A number divided by a constant zero, also in "/=" and "%=", is refused at the operator; a divisor
// naming constants not yet compiled is judged once they all are.
void check_zero_divisor(AnalysisContext& context, const BinaryExpr& binary, const ExprResult& left,
                        CompilationModel& model) {
    if (!is_division(binary.op) || !left.has_type || !is_primitive_type_name(left.type.name)) return;
    std::string file = binary.file.empty() ? context_file(context) : binary.file.str();
    const std::optional<bool> zero = is_zero_divisor(binary.right.get(), model);
    if (!zero)
        context.unfolded_operations.emplace_back(&binary, std::move(file));
    else if (*zero)
        report_divide_by_zero(binary, std::move(file), model);
}

ExprResult assignment_result(AnalysisContext& context, BinaryExpr& binary, const ExprResult& left,
                             const ExprResult& right, const std::string& scope, CompilationModel& model) {
    if (binary.op == TokenKind::assign && left.declaration) context.uninitialised_locals.erase(left.declaration);
    check_assignment_target(context, binary, left, model);
    if (left.kind == symbol_property && left.setter_symbol.empty())
        error_at(context, model, binary,
                 left.read_only_setter ? "Non-const method call on read-only object reference"
                                       : "The property has no set accessor");
    // A compound assignment reads its property at its operator, not where the target is named: a get
    // accessor missing, or one the read-only object cannot call, is reported there.
    if (binary.op != TokenKind::assign && left.kind == symbol_property) {
        withdraw_unread_property(context, model, binary.left.get());
        if (left.read_only_getter && !left.read_only_setter)
            error_at(context, model, binary, "Non-const method call on read-only object reference");
    }
    if (assigns_handle_of_value_property(binary, left, model))
        error_at(context, model, binary, "It is not allowed to perform a handle assignment on a non-handle property");
    else if (left.kind == symbol_property)
        check_setter_value(context, binary, left, right, model);
    if (left.kind == symbol_property && binary.op != TokenKind::assign &&
        (left.symbol.empty() || (left.setter_symbol.empty() && !left.read_only_setter)))
        error_at(context, model, binary,
                 "Compound assignments with property accessors require both get and set accessors");
    if (binary.op != TokenKind::assign && is_string_element(binary.left.get(), model) && !left.type.is_const)
        error_at(context, model, binary, "Compound assignments with indexed property accessors are not supported");
    // A compound assignment through property accessors is checked as one on a variable, a narrowing
    // reported at its operator.
    if (left.has_type && right.has_type && binary.op != TokenKind::assign &&
        !check_void_compound_operand(context, binary, left, right, model)) {
        const bool property = left.kind == symbol_property;
        if (is_arithmetic_assignment(binary.op))
            check_constant_narrowing(context, binary.right.get(), right, left.type, model, false,
                                     property ? binary.line : 0, property ? binary.column : 0);
        check_string_number_operand(context, binary, left, right, model);
        check_floating_integer_operand(context, binary, left, right, model);
        if (!check_string_var_operand(context, binary, left, right, model))
            check_var_integer_operand(context, binary, left, right, model);
        check_bool_operand(context, binary, left, right, model);
        check_compound_object_operand(context, binary, left, right, scope, model);
        // An enum variable takes no result of arithmetic back: that is an integer.
        if (!left.type.is_handle && !left.type.is_array && is_enum_type(left.type, model)) {
            const SourcePosition at = expression_start_position(binary.right.get());
            report_error(model, context_file(context), at.line, at.column,
                         "Can't implicitly convert from 'int' to '" + script_type_name(value_type_of(left.type)) +
                             "'.");
        }
    }
    // A brace list is assigned only to a type that takes one.
    const auto* list = node_cast<const ArrayLiteralExpr>(binary.right.get());
    if (binary.op == TokenKind::assign && left.has_type && list && !is_handle_expression(binary.left.get()) &&
        takes_no_list(left.type, scope, model)) {
        const SemanticType shown = value_type_of(left.type);
        const bool number = is_primitive_type_name(shown.name) || is_enum_type(shown, model);
        report_error(model, context_file(context), list->open_position.line, list->open_position.column,
                     "Can't implicitly convert from '<unrecognized token>' to '" + script_type_name(shown) +
                         (number ? "'." : "&'."));
    }
    if (left.has_type && right.has_type && left.kind != symbol_property) {
        if (pass_written_assignment_operand(binary, left, right, scope, model)) {
            report_unpassable_operand(context, binary, left, right, scope, model);
        } else if (binary.op == TokenKind::assign) {
            // A handle assignment shows the handle type itself, not a reference to it; without its
            // '@', an assignment to a handle of an object assigns the object's value (null still
            // clears the handle).
            const bool handle_assignment = is_handle_expression(binary.left.get());
            SemanticType target = left.type;
            const ClassInfo* record = lookup_scoped_name(model, target.name, scope);
            if (!handle_assignment && !target.is_array && right.type.name != "null" && record && !record->is_funcdef)
                target.is_handle = false;
            check_implicit_conversion(context, binary.right.get(), right, target, model,
                                      handle_assignment ? conversion_into_element : conversion_into_assigned);
            check_constant_narrowing(context, binary.right.get(), right, left.type, model, true, 0, 0);
        }
        if (binary.op != TokenKind::assign) {
            pass_compound_operands(binary, left, right, scope, model);
            report_unpassable_operand(context, binary, left, right, scope, model);
        }
        if (lacks_compound_method(binary, left, right, scope, model)) {
            SemanticType target = left.type;
            target.is_handle = false;
            target.reference = reference_none;
            const SourcePosition at = expression_start_position(binary.left.get());
            report_error(model, context_file(context), at.line, at.column,
                         "Illegal operation on '" + script_type_name(target) + (left.assignable ? "&'" : "'"));
        }
        if (binary.op == TokenKind::slash_assign || binary.op == TokenKind::percent_assign)
            binary.type_text = mixed_sign_type(binary, left.type, right.type);
        check_zero_divisor(context, binary, left, model);
    }
    if (binary.op == TokenKind::assign && left.has_type) {
        record_implicit_cast(binary.right.get(), right, left.type, model);
        construct_handle_target(binary.right.get(), right, left.type, model);
        annotate_array_literal(left.type, binary.right.get(), model);
        if (!is_string_element(binary.left.get(), model))
            read_string_elements_as_bytes(binary.right.get(), left.type, model);
    }
    if (binary.op == TokenKind::assign && left.has_type && left.kind != symbol_property)
        check_value_assignment(context, binary, left, right, scope, model);
    // "@h.item = T()" gives the set accessor a handle of the new object.
    if (binary.op == TokenKind::assign && left.kind == symbol_property && left.type.is_handle &&
        is_handle_expression(binary.left.get()))
        adopt_constructed_value(binary.right.get());
    if (!left.has_type) return ExprResult();
    const FunctionInfo* method = compound_assignment_method(binary, left, right, scope, model);
    ExprResult result = typed(method                         ? method->return_type
                              : left.kind == symbol_property ? resolve_type_text("void")
                                                             : left.type);
    result.type.reference = reference_none;
    return result;
}

bool is_funcdef_type(const ExprResult& value, const std::string& scope, const CompilationModel& model) {
    const ClassInfo* record = value.has_type ? lookup_scoped_name(model, value.type.name, scope) : nullptr;
    return record && record->is_funcdef;
}

// "@f" of a function or method (not of a call's result), which no assignment sets.
bool names_function_handle(const Expr* node, const std::string& scope, const CompilationModel& model) {
    if (!is_handle_expression(node)) return false;
    const Expr* named = static_cast<const UnaryExpr*>(node)->operand.get();
    const ExprResult* value = model.expression_results.find(named);
    return value && !node_cast<const CallExpr>(named) &&
           (value->kind == symbol_function || value->kind == symbol_method ||
            names_any_function(named, *value, model, scope));
}

// The name of overloaded functions, which names no one of them, as an operand: reported at the
// operator.
bool report_overloaded_function_name(const AnalysisContext& context, const BinaryExpr& binary, const Expr* node,
                                     const ExprResult& value, const std::string& scope, CompilationModel& model) {
    const auto* identifier = node_cast<const IdentifierExpr>(node);
    if (!identifier || value.has_type || !names_any_function(node, value, model, scope)) return false;
    const SourcePosition at = binary_operator_position(binary);
    report_error(model, context_file(context), at.line, at.column,
                 "Multiple matching signatures to '::" + identifier->name + "'");
    return true;
}

// "o.m" naming one method or several, without a call: no member or element of it exists.
bool names_methods_without_call(const Expr* node, const ExprResult& value, const std::string& scope,
                                const CompilationModel& model) {
    // A bare name of one method (overloads have no type, and no step method either).
    if (names_method_value(node, value) ||
        (node_cast<const IdentifierExpr>(node) && value.has_type && names_method(node, value, model, scope)))
        return true;
    const auto* access = node_cast<const MemberAccessExpr>(node);
    const ExprResult* owner = access && !access->is_scope_access && !value.has_type
                                  ? model.expression_results.find(access->object.get())
                                  : nullptr;
    if (!owner || !owner->has_type) return false;
    const SemanticType type = value_type_of(owner->type);
    return (!type.is_array && !collect_method_candidates(model, type, scope, access->member, false).empty()) ||
           names_intrinsic_method(type, access->member);
}

// A function assigned by value to a funcdef handle is a handle of the first funcdef of its signature
// (of its own name where none has it) given for a const funcdef.
std::string value_assigned_function_text(const std::string& function_name, const SemanticType& target,
                                         const CompilationModel& model) {
    const PositionList& found = functions_named(model, function_name);
    const ClassInfo* funcdef = found.size() == 1 ? first_matching_funcdef(model.functions[found[0]], model) : nullptr;
    SemanticType into = target;
    into.is_handle = false;
    into.is_const = true;
    return "Can't implicitly convert from '" +
           (funcdef ? unqualified_name(funcdef->name) : unqualified_name(function_name)) + "@' to '" +
           script_type_name(into) + "&'.";
}

// A function name as an operand: no operator takes a function, and only a funcdef handle is
// assigned one. Reports and returns true when the operation is refused.
bool check_function_operands(const AnalysisContext& context, const BinaryExpr& binary, const ExprResult& left,
                             const ExprResult& right, const std::string& scope, CompilationModel& model) {
    if (is_assignment_operator(binary.op) && names_function_handle(binary.left.get(), scope, model)) {
        const SourcePosition at = binary_operator_position(binary);
        report_error(model, context_file(context), at.line, at.column, "Invalid operation on method");
        return true;
    }
    const bool left_method = names_methods_without_call(binary.left.get(), left, scope, model);
    if ((left_method || names_methods_without_call(binary.right.get(), right, scope, model)) &&
        !is_funcdef_type(left_method ? right : left, scope, model)) {
        const SourcePosition at = binary_operator_position(binary);
        report_error(model, context_file(context), at.line, at.column, "Invalid operation on method");
        return true;
    }
    // An engine function's name is an operand of no operator either.
    const auto engine_function = [&](const Expr* node, const ExprResult& value) {
        const auto* identifier = node_cast<const IdentifierExpr>(node);
        if (!identifier || is_assignment_operator(binary.op) || !names_any_function(node, value, model, scope))
            return false;
        const std::vector<const FunctionInfo*> found =
            find_functions_by_name(model, identifier->is_global_scope ? std::string() : scope, identifier->name);
        return !found.empty() &&
               std::all_of(found.begin(), found.end(), [](const FunctionInfo* function) { return function->is_api; });
    };
    const bool left_engine = engine_function(binary.left.get(), left);
    const bool right_engine = engine_function(binary.right.get(), right);
    const std::string left_name = left_engine ? static_cast<const IdentifierExpr*>(binary.left.get())->name.str()
                                              : function_operand_name(binary.left.get(), left);
    const std::string right_name = right_engine ? static_cast<const IdentifierExpr*>(binary.right.get())->name.str()
                                                : function_operand_name(binary.right.get(), right);
    const bool left_function = !left_name.empty(), right_function = !right_name.empty();
    // An overloaded function name, which names no one function, is no target either.
    const bool left_overloads = !left_function && is_assignment_operator(binary.op) &&
                                names_any_function(binary.left.get(), left, model, scope);
    if (!left_function && !right_function && !left_overloads) {
        // Nor an operand: nothing but an assigned funcdef handle chooses among its overloads.
        const bool chosen_by_target = binary.op == TokenKind::assign && is_funcdef_type(left, scope, model);
        for (const Expr* node : {binary.left.get(), binary.right.get()})
            if (!chosen_by_target && report_overloaded_function_name(
                                         context, binary, node, node == binary.left.get() ? left : right, scope, model))
                return true;
        return false;
    }
    if ((left_function || left_overloads) && is_assignment_operator(binary.op)) {
        error_at(context, model, binary, "Invalid operation on method");
        return true;
    }
    const Expr* node = left_function ? binary.left.get() : binary.right.get();
    const ExprResult& other = left_function ? right : left;
    if (is_funcdef_type(other, scope, model)) {
        // A funcdef handle is assigned a function with its signature only, and is never an engine function.
        const ClassInfo* funcdef = lookup_scoped_name(model, other.type.name, scope);
        if (left_function ? left_engine : right_engine) {
            SemanticType target = other.type;
            target.is_const = target.is_handle = true;
            target.reference = reference_none;
            const SourcePosition at = binary_operator_position(binary);
            report_error(model, context_file(context), at.line, at.column,
                         "No conversion from '" + (left_function ? left_name : right_name) + "@' to '" +
                             script_type_name(target) + "' available.");
            return true;
        }
        if (binary.op != TokenKind::assign || !right_function || functions_named(model, right.symbol).empty() ||
            matches_funcdef(model, right.symbol, *funcdef))
            return false;
        SemanticType target = left.type;
        target.reference = reference_none;
        const SourcePosition at = expression_start_position(binary.right.get());
        report_error(model, context_file(context), at.line, at.column,
                     is_handle_expression(binary.left.get())
                         ? "Can't implicitly convert from '$func@const' to '" + script_type_name(target) + "'."
                         : value_assigned_function_text(right.symbol, target, model));
        return true;
    }
    // A bare name is reported where it stands, any other function at the operator.
    SourcePosition at = expression_start_position(node);
    if (!node_cast<const IdentifierExpr>(node))
        at = binary.operator_line > 0 ? SourcePosition{binary.operator_line, binary.operator_column}
             : binary.line > 0        ? SourcePosition{binary.line, binary.column}
                                      : at;
    std::string message;
    if (binary.op == TokenKind::assign) {
        // A var (a dictionary value) holds a function as a handle of it.
        const bool held = is_plain_type_named(left, "var") && functions_named(model, right.symbol).size() == 1;
        if (!right_function || !left.has_type || held) return false;
        message = "Can't implicitly convert from '$func@const' to '" + script_type_name(left.type) + "'.";
    } else {
        std::string target = "math type";
        if (binary.op == TokenKind::and_and || binary.op == TokenKind::or_or)
            target = "'bool'";
        else if (is_comparison_operator(binary.op) && other.has_type)
            target = "'" + script_type_name(other.type) + "'";
        message = "No conversion from '" + (left_function ? left_name : right_name) + "@' to " + target + " available.";
    }
    report_error(model, context_file(context), at.line, at.column, message);
    return true;
}

// The function that "@f" names; empty for any other operand.
std::string function_handle_name(const Expr* node, const CompilationModel& model) {
    const auto* unary = node_cast<const UnaryExpr>(node);
    if (!unary || unary->op != TokenKind::at) return std::string();
    const ExprResult* named = model.expression_results.find(unary->operand.get());
    return named ? function_operand_name(unary->operand.get(), *named) : std::string();
}

// What a compared function handle stands for: a funcdef, or the functions of a name ("@f"), and
// how a message names it (a function by the first funcdef it matches).
struct ComparedFunction {
    const ClassInfo* funcdef = nullptr;
    std::string symbol;
    std::string shown;
    bool variable = false; // a funcdef handle held in a variable, named with "&"
};

std::optional<ComparedFunction> compared_function(const Expr* node, const ExprResult& value, const std::string& scope,
                                                  const CompilationModel& model) {
    if (std::string name = function_handle_name(node, model); !name.empty()) {
        const ExprResult* named = model.expression_results.find(node_cast<const UnaryExpr>(node)->operand.get());
        for (const ClassInfo& record : model.classes)
            if (record.is_funcdef && matches_funcdef(model, named->symbol, record)) {
                name = record.name;
                break;
            }
        return ComparedFunction{nullptr, named->symbol, name + "@", false};
    }
    if (!value.has_type || value.type.is_array || !value.type.is_handle || !is_funcdef_type(value, scope, model))
        return std::nullopt;
    const ClassInfo* record = lookup_scoped_name(model, value.type.name, scope);
    if (!record) return std::nullopt;
    return ComparedFunction{record, std::string(), record->name + "@", value.assignable};
}

bool same_function_signature(const FunctionInfo& function, const ComparedFunction& other,
                             const CompilationModel& model) {
    if (other.funcdef) return function_matches_funcdef(function, *other.funcdef);
    for (size_t position : functions_named(model, other.symbol)) {
        const FunctionInfo& candidate = model.functions[position];
        if (same_parameter_signature(function.parameters, candidate.parameters) &&
            types_equal(function.return_type, candidate.return_type))
            return true;
    }
    return false;
}

// Two function handles of other signatures ("@f == @g", "@f is h", "h is k"): neither converts to
// the other. Reports at the operator and returns true when refused.
bool check_function_signatures(const AnalysisContext& context, const BinaryExpr& binary, const ExprResult& left,
                               const ExprResult& right, const std::string& scope, CompilationModel& model) {
    const std::optional<ComparedFunction> first = compared_function(binary.left.get(), left, scope, model);
    const std::optional<ComparedFunction> second = compared_function(binary.right.get(), right, scope, model);
    if (!first || !second) return false;
    bool same = false;
    if (first->funcdef && second->funcdef) {
        same = first->funcdef == second->funcdef ||
               (same_parameter_signature(first->funcdef->parameters, second->funcdef->parameters) &&
                types_equal(funcdef_return_type(*first->funcdef), funcdef_return_type(*second->funcdef)));
    } else {
        const ComparedFunction& named = first->funcdef ? *second : *first;
        const ComparedFunction& other = first->funcdef ? *first : *second;
        for (size_t position : functions_named(model, named.symbol))
            same = same || same_function_signature(model.functions[position], other, model);
    }
    if (same) return false;
    const SourcePosition at = binary_operator_position(binary);
    report_error(model, context_file(context), at.line, at.column,
                 "No conversion from '" + first->shown + (first->variable ? "&" : "") + "' to 'const " + second->shown +
                     "' available.");
    return true;
}

// "@f" compared with a handle of no funcdef: the function converts to no other handle, nor the
// handle to the function. Reports and returns true when the comparison is refused.
bool check_function_handle_comparison(const AnalysisContext& context, const BinaryExpr& binary, const ExprResult& left,
                                      const ExprResult& right, const std::string& scope, CompilationModel& model) {
    if (!is_comparison_operator(binary.op) && binary.op != TokenKind::kw_is) return false;
    // "@f" of an overloaded name is a handle of no one function.
    for (const Expr* node : {binary.left.get(), binary.right.get()}) {
        const auto* unary = node_cast<const UnaryExpr>(node);
        const auto* name =
            unary && unary->op == TokenKind::at ? node_cast<const IdentifierExpr>(unary->operand.get()) : nullptr;
        if (!name ||
            find_functions_by_name(model, name->is_global_scope ? std::string() : scope, name->name).size() < 2)
            continue;
        const SourcePosition at = binary_operator_position(binary);
        report_error(model, context_file(context), at.line, at.column,
                     "Multiple matching signatures to '::" + name->name + "'");
        return true;
    }
    if (check_function_signatures(context, binary, left, right, scope, model)) return true;
    const std::string left_name = function_handle_name(binary.left.get(), model);
    const std::string right_name = function_handle_name(binary.right.get(), model);
    if (left_name.empty() == right_name.empty()) return false;
    const ExprResult& other = left_name.empty() ? left : right;
    if (!other.has_type || other.type.name == "null" || is_funcdef_type(other, scope, model) ||
        (!other.type.is_handle && !other.type.is_array && is_primitive_type_name(other.type.name)))
        return false;
    SemanticType shown = other.type;
    shown.reference = reference_none;
    const std::string from = left_name.empty() ? script_type_name(shown) + "&" : left_name + "@";
    shown.is_const = true;
    const std::string into = right_name.empty() ? script_type_name(shown) : "const " + right_name + "@";
    const SourcePosition at = binary_operator_position(binary);
    report_error(model, context_file(context), at.line, at.column,
                 "No conversion from '" + from + "' to '" + into + "' available.");
    return true;
}

// A "**" of constants that overflows is refused; one whose operands name constants not yet compiled is
// judged once they all are (report_unfolded_operations).
void check_exponent_overflow(AnalysisContext& context, const BinaryExpr& binary, std::string file,
                             CompilationModel& model) {
    const ConstantResult value = evaluate_constant(&binary, model);
    if (value.overflow)
        report_error(model, std::move(file), binary.operator_line, binary.operator_column, kExponentOverflow);
    else if (!value.valid)
        context.unfolded_operations.emplace_back(&binary, std::move(file));
}

// "==" and "!=" between arrays compare their elements: an array handle not written with "@" gives
// its array.
void compare_arrays_by_value(BinaryExpr& binary, const ExprResult& left, const ExprResult& right) {
    if ((binary.op != TokenKind::equal_equal && binary.op != TokenKind::not_equal) || !left.has_type ||
        !right.has_type || !left.type.is_array || !right.type.is_array)
        return;
    if (is_handle_expression(binary.left.get()) || is_handle_expression(binary.right.get())) return;
    if (left.type.is_handle) binary.left->annotate().implicit_cast_to_value = true;
    if (right.type.is_handle) binary.right->annotate().implicit_cast_to_value = true;
}

ExprResult operation_result(AnalysisContext& context, BinaryExpr& binary, const ExprResult& left,
                            const ExprResult& right, const std::string& scope, CompilationModel& model) {
    compare_arrays_by_value(binary, left, right);
    if (binary.op == TokenKind::and_and || binary.op == TokenKind::or_or) {
        check_condition_operand(context, binary, left, model);
        check_condition_operand(context, binary, right, model);
    }
    check_zero_divisor(context, binary, left, model);
    if (binary.op == TokenKind::star_star)
        check_exponent_overflow(context, binary, binary.file.empty() ? context_file(context) : binary.file.str(),
                                model);
    if (is_comparison_operator(binary.op) && left.has_type && right.has_type) {
        check_signed_unsigned_comparison(context, binary, left, right, model);
        binary.type_text = mixed_sign_type(binary, left.type, right.type);
        mark_float_constant(binary, left, right);
    }
    const std::optional<ExprResult> object = class_operator_result(binary, left, right, scope, model);
    report_unpassable_operand(context, binary, left, right, scope, model);
    if (is_boolean_result(binary.op)) {
        ExprResult result = typed("bool");
        if (left.bool_known && right.bool_known) {
            result.bool_known = binary.op == TokenKind::and_and || binary.op == TokenKind::or_or;
            result.bool_value = binary.op == TokenKind::and_and ? left.bool_value && right.bool_value
                                                                : left.bool_value || right.bool_value;
        }
        return result;
    }
    if (!left.has_type || !right.has_type) return ExprResult();
    if (object) return *object;
    if (binary.op == TokenKind::plus && (is_plain_type_named(left, "string") || is_plain_type_named(right, "string")))
        return typed("string");
    if (binary.op == TokenKind::star && is_plain_type_named(left, "string") && is_numeric_operand_type(right))
        return typed("string");
    if (binary.op == TokenKind::slash && compiler_options().disable_integer_division && is_integer_type(left.type) &&
        is_integer_type(right.type)) {
        binary.type_text = "double";
        return typed("double");
    }
    if (is_numeric_operand_type(left) || is_integer_type(left.type)) {
        // A real shift count is converted to uint: the integer on the left gives the type.
        const ExprResult count =
            operator_class(binary.op) == OperatorClass::shift && is_floating_type(right.type) ? typed("uint") : right;
        binary.type_text = mixed_sign_type(binary, left.type, right.type);
        if (binary.type_text.empty()) binary.type_text = signed_constant_difference(binary, left, right);
        if (binary.type_text.empty() && is_small_unsigned_pair(binary, left.type, right.type))
            binary.type_text = "uint";
        if (mark_float_constant(binary, left, right)) return typed("float");
        return typed(arithmetic_type(binary.type_text, left, count));
    }
    return ExprResult();
}

const FunctionInfo* accessor(const std::vector<const FunctionInfo*>& candidates, size_t parameters) {
    for (const FunctionInfo* candidate : candidates)
        if (candidate->is_property_accessor && candidate->parameters.size() == parameters) return candidate;
    return nullptr;
}

bool is_plain_string(const ExprResult& value) { return is_plain_type_named(value, "string"); }

// The string operand rules of "=", "+=" and "+".
void select_string_operand(const AnalysisContext& context, BinaryExpr& binary, const ExprResult& left,
                           const ExprResult& right, const std::string& scope, CompilationModel& model) {
    const bool accessor = left.kind == symbol_property;
    const std::string file = binary.file.empty() ? context_file(context) : binary.file.str();
    const auto convert = [&](Expr* operand, const ExprResult& value, StringOperandMode mode) {
        if (!select_string_operand_conversion(operand, value, mode, scope, binary.line, binary.column, file, model))
            report_unreached_string_operand(context, binary, left, right, scope, model);
    };
    // A string element joined to a string is its byte value, which the text takes as a number.
    const auto byte = [&](Expr* operand) {
        if (is_string_element(operand, model)) operand->annotate().string_byte = true;
    };
    if (binary.op == TokenKind::plus) {
        if (is_plain_string(left)) {
            convert(binary.right.get(), right, string_add);
            byte(binary.right.get());
        } else if (is_plain_string(right)) {
            convert(binary.left.get(), left, string_add_reversed);
            byte(binary.left.get());
        }
    } else if (binary.op == TokenKind::assign && !accessor && is_plain_string(left)) {
        convert(binary.right.get(), right, string_assign);
    } else if (binary.op == TokenKind::plus_assign && is_plain_string(left)) {
        if (!is_string_element(binary.left.get(), model)) byte(binary.right.get());
        if (accessor)
            convert(binary.right.get(), right, string_add);
        else if (!is_string_element(binary.left.get(), model))
            convert(binary.right.get(), right, string_add_assign);
    }
}

// A script object constructed or returned for a method (or property accessor), or taken a handle of
// with @, is made under a handle, so that it can give out handles to itself (a method returning
// `this`, a delegate of its method) and a handle can share it.
void share_constructed_object(Expr* object, const SemanticType& type, const CompilationModel& model) {
    hold_returned_object(object, model);
    auto* call = node_cast<CallExpr>(object);
    if (!call || !call->constructor_call || call->adopted || call->is_list_construct || type.is_handle || type.is_array)
        return;
    const ClassInfo* record = lookup_scoped_name(model, type.name, std::string());
    if (is_script_class(record)) call->adopted = true;
}

// Some record of the model (the engine's too) has a name under `space`.
bool declares_under(const CompilationModel& model, const std::string& space) {
    const std::string prefix = space + "::";
    const auto under = [&](const auto& records) {
        return std::any_of(records.begin(), records.end(),
                           [&](const auto& record) { return record.name.starts_with(prefix); });
    };
    return under(model.globals) || under(model.functions) || under(model.classes);
}

// The qualified name a scoped value name denotes from `scope`: the innermost enclosing namespace
// that declares it, else the name itself.
std::string declared_from(const CompilationModel& model, const std::string& full, std::string scope) {
    for (;; scope = name_scope(scope)) {
        std::string name = join_scoped_name(scope, full);
        if (model.declared_names.count(name)) return name;
        if (scope.empty()) return full;
    }
}

// A scoped value name that nothing declares, seen from `scope` or an enclosing namespace: the
// qualifier is a script namespace without the member, or nothing at all lives under it.
bool names_nothing(const CompilationModel& model, const std::string& qualifier, const std::string& member,
                   const std::string& scope) {
    for (const auto& [module, space] : compiler_options().module_namespaces)
        if (!space.empty() && (qualifier == space || qualifier.starts_with(space + "::"))) return false;
    for (std::string at = scope;; at = name_scope(at)) {
        const std::string space = join_scoped_name(at, qualifier);
        const std::string name = space + "::" + member;
        for (const std::string& candidate : {name, space + "::get_" + member, space + "::set_" + member})
            if (!functions_named(model, candidate).empty()) return false;
        if (!globals_named(model, name).empty() || !classes_named(model, name).empty() ||
            model.namespace_names.count(name) || (!model.namespace_names.count(space) && declares_under(model, space)))
            return false;
        if (at.empty()) return true;
    }
}

} // namespace

ExprResult compile_scoped_member(AnalysisContext& context, MemberAccessExpr& member, ScopeStack& scopes,
                                 const std::string& scope, CompilationModel& model) {
    (void)scopes;
    const std::string qualifier = expression_scoped_name(member.object.get());
    // A namespace beside a type of its name qualifies the namespace's members.
    if (!lookup_scoped_name(model, qualifier, scope) || model.namespace_names.count(qualifier) ||
        model.namespace_names.count(join_scoped_name(scope, qualifier)))
        member.qualifier_text = mangle_namespace(qualifier);
    const std::string full = qualifier.empty() ? member.member : qualifier + "::" + member.member;
    const bool require_scope = compiler_options().require_enum_scope;
    // The enum the qualifier names from the scope: a namespace's own hides a global one.
    const IdentifierExpr* first = leftmost_identifier(&member);
    const std::string origin = first && first->is_global_scope ? std::string() : scope;
    const ClassInfo* named = lookup_scoped_name(model, qualifier, origin);
    const std::string& enum_name = named && named->is_enum ? named->name : qualifier;
    const std::string declared = declared_from(model, full, origin);
    for (const ClassInfo& record : model.classes) {
        if (!record.is_enum) continue;
        for (const EnumValueInfo& value : record.enum_values) {
            if (!((record.name == enum_name && value.name == member.member) ||
                  (!require_scope && value.qualified_name == declared)))
                continue;
            ExprResult result = typed(value.type);
            result.kind = symbol_enum_value;
            result.symbol = value.qualified_name;
            if (record.is_api && record.name == qualifier) {
                member.api_enum_scope = true;
                member.qualifier_text = mangle_namespace(name_scope(record.name));
            } else if (!record.is_api && (record.name != qualifier || !record.cpp_name.empty())) {
                member.qualifier_text = record.cpp_name.empty() ? mangle_namespace(record.name) : record.cpp_name;
            }
            return result;
        }
    }
    for (size_t position : globals_named(model, full)) {
        const GlobalInfo& global = model.globals[position];
        ExprResult result = typed(global.type);
        result.kind = symbol_global;
        result.symbol = full;
        result.assignable = true;
        if (!global.is_api) result.declaration = global.declaration_node;
        return result;
    }
    const std::string prefix = qualifier.empty() ? std::string() : qualifier + "::";
    const FunctionInfo* getter = nullptr;
    const FunctionInfo* setter = nullptr;
    for (size_t position : functions_named(model, prefix + "get_" + member.member)) {
        const FunctionInfo& function = model.functions[position];
        if (function.is_property_accessor && function.owner.empty() && function.parameters.empty()) getter = &function;
    }
    for (size_t position : functions_named(model, prefix + "set_" + member.member)) {
        const FunctionInfo& function = model.functions[position];
        if (function.is_property_accessor && function.owner.empty() && function.parameters.size() == 1)
            setter = &function;
    }
    if (getter || setter) {
        ExprResult result = typed(getter ? getter->return_type : setter->parameters[0].type);
        result.kind = symbol_property;
        result.symbol = getter ? function_cpp_name(*getter, model) : std::string();
        result.setter_symbol = setter ? function_cpp_name(*setter, model) : std::string();
        if (setter) result.setter_reference = setter->parameters.back().type.reference;
        result.assignable = setter != nullptr;
        return result;
    }
    for (size_t position : functions_named(model, full)) {
        if (model.functions[position].is_constructor) continue;
        ExprResult result = typed(model.functions[position].return_type);
        result.kind = symbol_function;
        result.symbol = model.functions[position].name;
        return result;
    }
    const ClassInfo* record = lookup_scoped_name(model, qualifier, scope);
    if (context.callee_expression == &member) return ExprResult();
    // A type name stands for a value only as the callee that constructs or converts one.
    if (lookup_scoped_name(model, full, scope)) {
        const SourcePosition at = expression_start_position(&member);
        report_error(model, context_file(context), at.line, at.column, "Expression '" + full + "' is a data type");
        return ExprResult();
    }
    // A namespace is no value either.
    const bool names_namespace =
        model.namespace_names.count(full) || model.namespace_names.count(join_scoped_name(scope, full));
    if (record && !record->is_api &&
        (record->is_enum || record->is_interface || record->is_typedef || record->is_funcdef)) {
        const SourcePosition at = expression_start_position(&member);
        report_error(model, context_file(context), at.line, at.column, "No matching symbol '" + full + "'");
    } else if (is_script_class(record)) {
        // A class names no values: its fields and methods belong to its objects.
        SemanticType owner;
        owner.name = record->name;
        const bool own = find_type_member(model, owner, scope, member.member) ||
                         !collect_method_candidates(model, owner, scope, member.member, false).empty();
        const SourcePosition at = expression_start_position(&member);
        report_error(model, context_file(context), at.line, at.column,
                     own ? "Cannot access non-static member '" + member.member + "' like this"
                         : "No matching symbol '" + full + "'");
    } else if (!qualifier.empty() && !(record && !record->is_enum) && !lookup_scoped_name(model, full, scope) &&
               !model.type_names.count(full) &&
               (names_namespace || names_nothing(model, qualifier, member.member, scope))) {
        // Nothing of the name (an indexed property is read by its index) in a namespace, or a
        // qualifier that is no scope (a function, a variable).
        const SourcePosition at = expression_start_position(&member);
        report_error(model, context_file(context), at.line, at.column, "No matching symbol '" + full + "'");
    }
    return ExprResult();
}

namespace {

// A number that no variable holds, or null: a literal, a constant converted or a conversion to
// its own type is read-only, any other value is temporary (what an operator or a call gives, a
// variable converted); a field of a copied object is no l-value.
const char* unheld_number(const Expr* node, const ExprResult& operand, const CompilationModel& model) {
    const auto* call = node_cast<const CallExpr>(node);
    const bool given_value = call && operand.has_type && is_plain(operand.type) &&
                             operand.type.reference == reference_none && is_primitive_type_name(operand.type.name);
    if (!is_not_lvalue(node, model) && !given_value) return nullptr;
    if (node_cast<const NumberExpr>(node) || node_cast<const StringExpr>(node)) return "Reference is read-only";
    if (node_cast<const MemberAccessExpr>(node)) return "Expression is not an l-value";
    if (call && call->arguments.size() == 1 && is_not_lvalue(node, model)) {
        const Expr* argument = call->arguments[0].get();
        const ExprResult* converted = model.expression_results.find(argument);
        if (is_numeric_constant_expression(argument) ||
            (converted && converted->has_type &&
             (converted->type.is_const || converted->type.name == operand.type.name)))
            return "Reference is read-only";
    }
    return "Reference is temporary";
}

// "++" and "--" write their operand: a const variable of a primitive or enum type is read-only,
// and so are an enum value, a field in a const method and an element of a const array; so must be
// a value that no variable holds.
void check_incremented_operand(AnalysisContext& context, const Expr& at, const Expr* node, const ExprResult& operand,
                               CompilationModel& model) {
    const bool variable =
        operand.kind == symbol_local || operand.kind == symbol_parameter || operand.kind == symbol_global;
    const bool primitive = operand.has_type && !operand.type.is_handle && !operand.type.is_array &&
                           (is_primitive_type_name(operand.type.name) || is_enum_type(operand.type, model));
    if (is_read_only_field(operand) || operand.kind == symbol_enum_value ||
        (primitive && ((variable && operand.type.is_const) ||
                       (node_cast<IndexExpr>(node) && !is_writable(operand) && !is_temporary_index(node, model)) ||
                       (operand.kind == symbol_member_field && !context.const_method_class.empty()))))
        error_at(context, model, at, "Reference is read-only");
    else if (const char* unheld = unheld_number(node, operand, model))
        error_at(context, model, at, unheld);
}

// What "++" and "--" step without an operator method: numbers, and for the postfix forms enum
// values (and var, which steps its number). An object, or a function, needs the method, which it
// lacks when this is reached.
void check_stepped_type(AnalysisContext& context, const Expr& at, const Expr* node, const ExprResult& operand,
                        const char* method, bool postfix, const std::string& scope, CompilationModel& model) {
    if (!operand.has_type || operand.kind == symbol_property || operand.kind == symbol_type_name ||
        type_is_named(operand.type, "var"))
        return;
    const SemanticType& type = operand.type;
    const bool function = !function_operand_name(node, operand).empty();
    const ClassInfo* record = is_plain(type) ? lookup_scoped_name(model, type.name, scope) : nullptr;
    const bool enumeration = record && record->is_enum;
    if (enumeration ? postfix : is_plain(type) && is_numeric_type(type) && !function) return;
    // An engine template instance (a grid, a weak reference) has no step methods either.
    const bool object = !is_plain(type) || function || is_builtin_type_name(type.name) ||
                        type.name.find('<') != std::string::npos || (record && !record->is_typedef);
    if (enumeration || type_is_named(type, "bool"))
        error_at(context, model, at, "Illegal operation on this datatype");
    else if (object)
        error_at(context, model, at,
                 std::string("Function '") + method + (type.is_const ? "() const" : "()") + "' not found");
}

// "+", "-" and "~" take numbers and enums ("~" integers only, not a var), never null. On an object, "-" and
// "~" need its opNeg or opCom, looked for before this; "+" has no method. True when reported, at the operator.
bool report_arithmetic_operand(AnalysisContext& context, const UnaryExpr& unary, const ExprResult& operand,
                               const std::string& scope, CompilationModel& model) {
    const bool arithmetic = unary.op == TokenKind::plus || unary.op == TokenKind::minus || unary.op == TokenKind::tilde;
    if (!arithmetic || !operand.has_type) return false;
    const SemanticType& type = operand.type;
    // A funcdef handle is no number either.
    const bool function = operand.kind == symbol_function || operand.kind == symbol_method ||
                          (!type.is_array && is_funcdef_type(operand, scope, model));
    const bool plain = !type.is_handle && !type.is_array && !function;
    if (plain && (unary.op == TokenKind::tilde ? is_integer_type(type) : is_numeric_type(type))) return false;
    if (plain && is_enum_type(type, model)) return false;
    const ClassInfo* record = type.is_array ? nullptr : lookup_scoped_name(model, type.name, scope);
    const bool object = !function && (type.is_array || type_is_named(type, "string") ||
                                      (record && !record->is_api && (record->is_class || record->is_interface)));
    std::string message = "Illegal operation on this datatype";
    if (object && unary.op != TokenKind::plus)
        message = std::string("Function '") + (unary.op == TokenKind::minus ? "opNeg" : "opCom") +
                  (type.is_const ? "() const" : "()") + "' not found";
    else if (!object && !function && !type_is_named(type, "bool") && !is_floating_type(type) && type.name != "null" &&
             !(unary.op == TokenKind::tilde && type_is_named(type, "var")))
        return false;
    report_error(model, context_file(context), unary.operator_line, unary.operator_column, message);
    return true;
}

// A function named without a call (an engine's overloaded one has no type) is no operand.
bool names_untyped_function(const Expr* node, const ExprResult& operand, const std::string& scope,
                            const CompilationModel& model) {
    return !operand.has_type && names_any_function(node, operand, model, scope);
}

} // namespace

ExprResult compile_unary(AnalysisContext& context, UnaryExpr& unary, ScopeStack& scopes, const std::string& scope,
                         CompilationModel& model, bool assign_target) {
    const Expr* saved_operand = context.handle_operand;
    if (unary.op == TokenKind::at) context.handle_operand = unary.operand.get();
    const ExprResult operand = compile_expression(context, unary.operand.get(), scopes, scope, model,
                                                  assign_target && unary.op == TokenKind::at);
    context.handle_operand = saved_operand;
    if (unary.op == TokenKind::at)
        check_shared_function_value(context, operand, expression_start_position(&unary), model);
    if (unary.op != TokenKind::at && names_untyped_function(unary.operand.get(), operand, scope, model)) {
        const char* method = unary_method_name(unary.op);
        const SourcePosition at = unary.operator_line > 0 ? SourcePosition{unary.operator_line, unary.operator_column}
                                                          : expression_start_position(&unary);
        report_error(model, context_file(context), at.line, at.column,
                     method ? std::string("Function '") + method + "()' not found"
                            : std::string("Illegal operation on this datatype"));
        return ExprResult();
    }
    if (unary.op != TokenKind::at && names_methods_without_call(unary.operand.get(), operand, scope, model)) {
        report_error(model, context_file(context), unary.operator_line, unary.operator_column,
                     "Invalid operation on method");
        return ExprResult();
    }
    switch (unary.op) {
    case TokenKind::bang: {
        const std::string shown = is_condition_value_type(operand) ? std::string() : condition_type_text(operand);
        if (operand.has_type && !shown.empty() && !has_bool_conversion(operand))
            error_at(context, model, unary, "Can't implicitly convert from '" + shown + "' to 'bool'.");
        if (operand.has_type &&
            (!shown.empty() || is_condition_value_type(operand) || is_plain_type_named(operand, "void")))
            error_at(context, model, unary, "Illegal operation on this datatype");
        ExprResult result = typed("bool");
        result.bool_known = operand.bool_known;
        result.bool_value = !operand.bool_value;
        return result;
    }
    case TokenKind::at: {
        // A called function's result is a value like any other.
        const bool names_function = (operand.kind == symbol_function || operand.kind == symbol_method) &&
                                    !node_cast<const CallExpr>(unary.operand.get());
        // A string or an enum is a value type, without handles; a handle has no handle of its own ("@@h").
        if (is_handle_expression(unary.operand.get()) || chooses_function(unary.operand.get(), model) ||
            (operand.has_type && !operand.type.is_array && !names_function &&
             (is_primitive_type_name(operand.type.name) || is_plain_type_named(operand, "string") ||
              (!operand.type.is_handle && is_enum_type(operand.type, model)))))
            error_at(context, model, unary, "Object handle is not supported for this type");
        share_constructed_object(unary.operand.get(), operand.type, model);
        share_array_field(unary.operand.get(), model);
        // So is an array constructed for "@", whatever then holds the handle.
        if (operand.type.is_array && !operand.type.is_handle) adopt_constructed_value(unary.operand.get());
        ExprResult result = operand;
        result.type.is_handle = true;
        return result;
    }
    case TokenKind::tilde: {
        if (operand.has_type && is_floating_type(operand.type)) {
            const SourcePosition at = expression_start_position(&unary);
            report_error(model, context_file(context), at.line, at.column, "Illegal operation on this datatype");
        }
        // The complement of a signed integer or an enum is unsigned, as wide as its operand.
        int32_t width = 0;
        bool is_signed = false;
        if (operand.has_type && is_enum_type(operand.type, model)) {
            unary.type_text = "uint";
            return typed("uint");
        }
        if (operand.has_type && integer_type_info(operand.type, width, is_signed) && is_signed) {
            static const char* const unsigned_names[] = {"", "uint8", "uint16", "", "uint", "", "", "", "uint64"};
            unary.type_text = unsigned_names[width];
            return typed(unary.type_text);
        }
        break;
    }
    case TokenKind::minus: {
        int32_t width = 0;
        bool is_signed = false;
        // Negated in a signed type as wide as C++ promotes the operand, so that a narrow one wraps.
        if (operand.has_type && integer_type_info(operand.type, width, is_signed) && (is_signed || width < 4))
            unary.type_text = width == 8 ? "int64" : "int";
        break;
    }
    case TokenKind::plus_plus:
    case TokenKind::minus_minus:
        if (operand.kind == symbol_property) report_combined_property_step(context, unary, *unary.operand, model);
        check_incremented_operand(context, unary, unary.operand.get(), operand, model);
        // A string element steps its byte, which the string takes back when the statement ends.
        if (is_string_element(unary.operand.get(), model)) unary.operand->annotate().string_byte_slot = true;
        break;
    default:
        break;
    }
    if (!operand.has_type) return ExprResult();
    if (const char* method = unary_method_name(unary.op);
        lacks_const_method(method, unary.operand.get(), operand, scope, model)) {
        const SourcePosition at = unary.operator_line > 0 ? SourcePosition{unary.operator_line, unary.operator_column}
                                                          : expression_start_position(&unary);
        report_error(model, context_file(context), at.line, at.column,
                     std::string("Function '") + method + "() const' not found");
        return ExprResult();
    }
    if (std::optional<ExprResult> object = class_unary_result(unary, operand, scope, model)) return *object;
    // An enum value is a constant, reported above.
    if ((unary.op == TokenKind::plus_plus || unary.op == TokenKind::minus_minus) && operand.kind != symbol_enum_value)
        check_stepped_type(context, unary, unary.operand.get(), operand,
                           unary.op == TokenKind::plus_plus ? "opPreInc" : "opPreDec", false, scope, model);
    if (report_arithmetic_operand(context, unary, operand, scope, model)) return ExprResult();
    // A string element that "+", "-" or "~" takes is its byte value.
    if (unary.op != TokenKind::plus_plus && unary.op != TokenKind::minus_minus &&
        is_string_element(unary.operand.get(), model))
        unary.operand->annotate().string_byte = true;
    ExprResult result = typed(operand.type);
    // Only a step gives its operand back; "-x", "+x" and "~x" are new values.
    result.assignable = operand.assignable && (unary.op == TokenKind::plus_plus || unary.op == TokenKind::minus_minus);
    return result;
}

ExprResult compile_postfix(AnalysisContext& context, PostfixExpr& postfix, const ExprResult& operand,
                           const std::string& scope, CompilationModel& model) {
    const char* method = postfix.op == TokenKind::plus_plus ? "opPostInc" : "opPostDec";
    if (names_methods_without_call(postfix.operand.get(), operand, scope, model)) {
        error_at(context, model, postfix, "Invalid operation on method");
        return ExprResult();
    }
    if (operand.kind == symbol_property)
        report_combined_property_step(context, postfix, *postfix.operand, model);
    else if ((is_string_element(postfix.operand.get(), model) && !operand.type.is_const) ||
             (operand.has_type && lacks_const_method(method, postfix.operand.get(), operand, scope, model)))
        error_at(context, model, postfix, std::string("Function '") + method + "() const' not found");
    check_incremented_operand(context, postfix, postfix.operand.get(), operand, model);
    if (names_untyped_function(postfix.operand.get(), operand, scope, model))
        error_at(context, model, postfix, std::string("Function '") + method + "()' not found");
    if (!operand.has_type) return ExprResult();
    if (std::optional<ExprResult> result = class_postfix_result(postfix, operand, scope, model)) return *result;
    if (!is_string_element(postfix.operand.get(), model))
        check_stepped_type(context, postfix, postfix.operand.get(), operand, method, true, scope, model);
    return typed(operand.type);
}

namespace {

// A conditional of const script objects gives a copy of the chosen one, which the operator may change.
ExprResult copied_conditional(const Expr* node, ExprResult operand, const std::string& scope,
                              const CompilationModel& model) {
    const SemanticType& type = operand.type;
    if (node_cast<const ConditionalExpr>(node) && type.is_const && !type.is_handle && !type.is_array &&
        is_script_class(lookup_scoped_name(model, type.name, scope)))
        operand.type.is_const = false;
    return operand;
}

} // namespace

void report_unfolded_operations(AnalysisContext& context, CompilationModel& model) {
    for (const auto& [binary, file] : context.unfolded_operations) {
        if (is_division(binary->op) && is_zero_divisor(binary->right.get(), model).value_or(false))
            report_divide_by_zero(*binary, file, model);
        else if (binary->op == TokenKind::star_star && evaluate_constant(binary, model).overflow)
            report_error(model, file, binary->operator_line, binary->operator_column, kExponentOverflow);
    }
    context.unfolded_operations.clear();
}

ExprResult compile_binary(AnalysisContext& context, BinaryExpr& binary, const ExprResult& first, ScopeStack& scopes,
                          const std::string& scope, CompilationModel& model) {
    ExprResult left = first;
    if (binary.op == TokenKind::assign && left.has_type)
        context.lambda_target = lambda_target_funcdef(binary.right.get(), left.type, model);
    ExprResult right = compile_expression(context, binary.right.get(), scopes, scope, model);
    // An enum value that several enums declare takes the type of the other side.
    if (left.has_type && !left.ambiguous_enum)
        right = resolve_ambiguous_enum_result(right, binary.right.get(), left.type, model);
    if (right.has_type && !right.ambiguous_enum)
        left = resolve_ambiguous_enum_result(left, binary.left.get(), right.type, model);
    // A typedef operand is an operand of the type it names.
    left.type = through_typedef(left.type, model);
    right.type = through_typedef(right.type, model);
    left = copied_conditional(binary.left.get(), left, scope, model);
    right = copied_conditional(binary.right.get(), right, scope, model);
    if (check_function_operands(context, binary, left, right, scope, model) ||
        check_function_handle_comparison(context, binary, left, right, scope, model) ||
        check_funcdef_operand(context, binary, left, right, scope, model))
        return ExprResult();
    if (binary.op == TokenKind::assign && is_plain_type_named(left, "var"))
        write_engine_function_value(binary.right.get(), right, scope, model, true);
    if (left.has_type && right.has_type && check_null_operand(context, binary, left, right, scope, model))
        return ExprResult();
    if (left.has_type && right.has_type) select_string_operand(context, binary, left, right, scope, model);
    if (is_assignment_operator(binary.op)) return assignment_result(context, binary, left, right, scope, model);
    if (left.has_type && right.has_type) {
        // An operation refused on its operands gives no value, which an enclosing one does not judge again.
        const size_t reported = model.diagnostics.size();
        resolve_binary_operator(context, binary, left, right, scope, model);
        check_object_operands(context, binary, left, right, scope, model);
        if (model.diagnostics.size() > reported) return ExprResult();
    }
    return operation_result(context, binary, left, right, scope, model);
}

namespace {

// A dictionary's key is a string: a number, bool or array index has no opIndex to take it.
void check_dictionary_key(const AnalysisContext& context, const IndexExpr& index, CompilationModel& model) {
    const ExprResult* key = model.expression_results.find(index.index.get());
    if (!key || !key->has_type) return;
    const bool null = key->type.name == "null";
    if (!null && ((!key->type.is_array && !is_primitive_type_name(key->type.name)) ||
                  (key->type.is_handle && !key->type.is_array)))
        return;
    SemanticType type = key->type;
    type.reference = reference_none;
    type.is_const = type.is_const || node_cast<const NumberExpr>(index.index.get());
    error_at(context, model, index,
             "No matching signatures to 'dictionary::opIndex(" +
                 (null ? std::string("<null handle>") : script_type_name(type) + (type.is_array ? "&" : "")) + ")'");
}

// The class or one of its bases has an opImplConv whose result converts to an index.
bool converts_to_index(const ClassInfo& record, const CompilationModel& model, int32_t depth = 0) {
    SemanticType value;
    value.name = record.name;
    if (conversion_method(value, resolve_type_text("uint"), model)) return true;
    for (const std::string& base : record.bases) {
        const ClassInfo* found = lookup_scoped_name(model, base, name_scope(record.name));
        if (found && depth < 32 && converts_to_index(*found, model, depth + 1)) return true;
    }
    return false;
}

// A script object (or handle) without an opImplConv to a number, or an engine object that converts
// to no number: no conversion makes it an index.
bool is_object_without_number(const SemanticType& type, const std::string& scope, const CompilationModel& model) {
    if (type.is_array || is_primitive_type_name(type.name) || type.name == "string" || type.name == "null")
        return false;
    const ClassInfo* record = lookup_scoped_name(model, type.name, scope);
    if (!record) return conversion_cost(typed(type), resolve_type_text("uint"), model) < 0;
    if (record->is_funcdef) return true;
    return !record->is_api && (record->is_class || record->is_interface) && !converts_to_index(*record, model);
}

// An array, string or grid index is a number: null, bool, strings, arrays, functions, funcdef handles and objects
// without an implicit conversion have no conversion to uint. How such an index shows in the message;
// empty for one that converts.
std::string refused_index_text(const Expr* node, const std::string& scope, const CompilationModel& model) {
    const ExprResult* key = model.expression_results.find(node);
    if (!key) return std::string();
    const auto* name = node_cast<const IdentifierExpr>(node);
    if (name && (key->kind == symbol_function || names_any_function(node, *key, model, scope)))
        return "::" + name->name;
    if (!key->has_type) return std::string();
    SemanticType type = key->type;
    const bool object = is_object_without_number(type, scope, model);
    if (!type.is_array && type.name != "null" && type.name != "bool" && type.name != "string" &&
        !is_plain_type_named(*key, "void") && !object)
        return std::string();
    type.reference = reference_none;
    type.is_const = type.is_const || is_numeric_constant_expression(node) || node_cast<const StringExpr>(node);
    return type.name == "null" ? std::string("<null handle>")
                               : script_type_name(type) + (type.is_array || object ? "&" : "");
}

void report_index_signature(const AnalysisContext& context, const IndexExpr& index, const ExprResult& object,
                            const std::string& count, const std::string& owner, const std::string& shown,
                            CompilationModel& model) {
    error_at(context, model, index,
             count + " matching signatures to '" + owner + "::opIndex(" + shown + ")" +
                 (object.type.is_const ? " const" : "") + "'");
}

std::vector<Expr*> index_nodes(const IndexExpr& index) {
    std::vector<Expr*> nodes{index.index.get()};
    for (const auto& more : index.more_indices) nodes.push_back(more.get());
    return nodes;
}

// Indices as the interpreter lists them in a message; `refused` tells whether one does not convert
// to a number.
std::string shown_indices(const IndexExpr& index, const std::string& scope, const CompilationModel& model,
                          bool& refused) {
    std::string shown;
    for (const Expr* node : index_nodes(index)) {
        std::string text = refused_index_text(node, scope, model);
        refused = refused || !text.empty();
        if (text.empty())
            if (const ExprResult* key = model.expression_results.find(node)) text = expression_type_text(node, *key);
        shown += (shown.empty() ? "" : ", ") + text;
    }
    return shown;
}

// A script handle index gives its object, which converts to the number.
void index_by_handle_objects(IndexExpr& index, const std::string& scope, CompilationModel& model) {
    for (Expr* node : index_nodes(index)) {
        const ExprResult* key = model.expression_results.find(node);
        if (key && key->has_type && key->type.is_handle && !key->type.is_array &&
            is_script_class(lookup_scoped_name(model, key->type.name, scope)) &&
            !is_object_without_number(key->type, scope, model))
            node->annotate().implicit_cast_to_value = true;
    }
}

// The index of an array or string, shown as the interpreter lists it when it does not convert
// or is more than one.
void check_number_index(const AnalysisContext& context, const IndexExpr& index, const ExprResult& object,
                        const std::string& scope, CompilationModel& model) {
    bool refused = false;
    const std::string shown = shown_indices(index, scope, model, refused);
    if (refused || !index.more_indices.empty())
        report_index_signature(context, index, object, "No", object.type.is_array ? "array" : "string", shown, model);
}

// A grid's two indices, shown as the interpreter lists them when one does not convert or they
// are not two.
void check_grid_index(const AnalysisContext& context, const IndexExpr& index, const ExprResult& object,
                      const std::string& scope, CompilationModel& model) {
    bool refused = false;
    const std::string shown = shown_indices(index, scope, model, refused);
    if (refused || index.more_indices.size() != 1)
        report_index_signature(context, index, object, "No", "grid", shown, model);
}

// The opIndex of a script class that the indices choose among its overloads; it gives the type.
ExprResult class_index(const AnalysisContext& context, IndexExpr& index, const ExprResult& object,
                       const std::vector<const FunctionInfo*>& candidates, const std::string& scope,
                       CompilationModel& model) {
    std::vector<ExprResult> arguments;
    for (const Expr* node : index_nodes(index)) {
        const ExprResult* key = model.expression_results.find(node);
        if (!key || (!key->has_type && key->kind != symbol_function)) return typed(candidates.front()->return_type);
        arguments.push_back(*key);
    }
    const OverloadChoice choice = select_overload(candidates, arguments, model);
    if (choice.function && !choice.ambiguous) {
        // A number or bool given for a string parameter arrives as its text.
        const std::vector<Expr*> nodes = index_nodes(index);
        const std::vector<ParameterInfo>& parameters = choice.function->parameters;
        for (size_t j = 0; j < nodes.size() && j < parameters.size(); ++j)
            if (primitive_becomes_string(arguments[j].type, parameters[j].type))
                nodes[j]->annotate().number_conversion = "string";
        // Beside overloads, C++ would weigh the receiver's constness and the indices' conversions by
        // its own rules: the chosen method is called through its member pointer, a number converted.
        if (has_script_overloads(*choice.function, object, scope, model))
            if (std::string pointer = method_pointer_text(*choice.function, model); !pointer.empty()) {
                index.annotate().operator_method_pointer = std::move(pointer);
                for (size_t j = 0; j < nodes.size() && j < parameters.size(); ++j)
                    if (parameters[j].type.reference == reference_none || parameters[j].type.reference == reference_in)
                        convert_to_number_parameter(*nodes[j], arguments[j], parameters[j].type);
                return typed(choice.function->return_type);
            }
        if (needs_const_receiver(*choice.function, object, scope, model))
            index.object->annotate().const_receiver = true;
        return typed(choice.function->return_type);
    }
    // The one opIndex given a constant for a reference parameter.
    if (const std::vector<Expr*> nodes = index_nodes(index);
        !choice.ambiguous && candidates.size() == 1 && candidates[0]->parameters.size() == nodes.size())
        if (const auto unwritable = unwritable_argument(candidates[0]->parameters, arguments, model)) {
            const SourcePosition at = expression_start_position(nodes[unwritable->position]);
            report_error(model, context_file(context), at.line, at.column, unwritable->message);
            return ExprResult();
        }
    bool refused = false;
    report_index_signature(context, index, object, choice.ambiguous ? "Multiple" : "No",
                           unqualified_name(value_type_of(object.type).name),
                           shown_indices(index, scope, model, refused), model);
    return ExprResult();
}

// A number, an enum value, a funcdef handle, a weak reference, a script object whose class or interface
// has no opIndex, or an engine object whose type has no index method or accessor.
ExprResult report_not_indexable(const AnalysisContext& context, const IndexExpr& index, SemanticType type,
                                const std::string& scope, CompilationModel& model) {
    const ClassInfo* record = lookup_scoped_name(model, type.name, scope);
    const bool script_class = record && !record->is_api &&
                              (record->is_class || record->interface_kind || record->is_enum || record->is_funcdef);
    const auto api_index = [&](const char* name) { return find_api_method(model, value_type_of(type), name); };
    const bool engine_class =
        record && record->is_api && record->is_class && !api_index("get_opIndex") && !api_index("set_opIndex");
    if (script_class || engine_class || is_primitive_type_name(type.name) || type.name == "ref" ||
        (!type.is_array && weak_reference_target(type))) {
        type.reference = reference_none;
        type.is_handle = type.is_handle && type.name != "ref";
        error_at(context, model, index, "Type '" + script_type_name(type) + "' doesn't support the indexing operator");
    }
    return ExprResult();
}

// A number, bool or enum that the object names in memory: a field, a global variable, an element
// or a reference parameter.
bool held_in_memory(const Expr* node, const ExprResult& object) {
    switch (object.kind) {
    case symbol_member_field:
        return true;
    case symbol_global:
        return !object.type.is_const;
    case symbol_parameter:
        return object.type.reference != reference_none;
    default:
        return node_cast<const IndexExpr>(node) != nullptr;
    }
}

// The type named in "is not a member of": an array with its element type, a function handle as
// declared (a variable's with "&"), a number, bool or enum with its const and, held in memory, "&".
std::string member_owner_text(SemanticType type, const Expr* node, const ExprResult& object, const std::string& scope,
                              const CompilationModel& model) {
    const ClassInfo* record = type.is_array ? nullptr : lookup_scoped_name(model, type.name, scope);
    if (record && record->is_funcdef) return script_type_name(type) + (object.assignable ? "&" : "");
    if (!type.is_array && !type.is_handle && (is_primitive_type_name(type.name) || (record && record->is_enum)))
        return (type.is_const && object.kind != symbol_enum_value ? "const " : "") + type.name +
               (held_in_memory(node, object) ? "&" : "");
    if (!type.is_array) return type.name;
    type.is_handle = false;
    type.reference = reference_none;
    return script_type_name(type);
}

// A member that the object of an index lacks is left to the index, which finds no property of it.
void report_missing_indexed_member(const AnalysisContext& context, const IndexExpr& index, const std::string& scope,
                                   CompilationModel& model) {
    const auto* member = node_cast<const MemberAccessExpr>(index.object.get());
    const ExprResult* owner =
        member && !member->is_scope_access ? model.expression_results.find(member->object.get()) : nullptr;
    if (!owner || !owner->has_type) return;
    const SemanticType type = value_type_of(owner->type);
    if (collect_method_candidates(model, type, scope, member->member, false).empty() &&
        is_missing_member(model, type, scope, member->member))
        error_at(context, model, *member,
                 "'" + member->member + "' is not a member of '" +
                     member_owner_text(owner->type, member->object.get(), *owner, scope, model) + "'");
}

// "e[]": an opIndex of the object's class without parameters.
ExprResult compile_index_without_arguments(AnalysisContext& context, IndexExpr& index, const ExprResult& object,
                                           const std::string& scope, CompilationModel& model) {
    const SemanticType owner = value_type_of(object.type);
    bool only_mutable = false;
    for (const FunctionInfo* method : collect_method_candidates(model, owner, scope, "opIndex", false))
        if (method->parameters.empty() && object.type.is_const && !method->is_const) {
            only_mutable = true;
        } else if (method->parameters.empty()) {
            ExprResult result = typed(method->return_type);
            result.assignable = !is_temporary_index_result(result, scope, model);
            result.type.reference = reference_none;
            return result;
        }
    const std::string owner_name = owner.is_array ? std::string("array") : owner.name;
    // The interpreter then looks for an indexed get accessor.
    error_at(context, model, index,
             only_mutable ? std::string("Property accessor with index must have 1 and only 1 index argument")
                          : "No matching signatures to '" + owner_name + "::opIndex()'");
    return ExprResult();
}

} // namespace

ExprResult compile_index(AnalysisContext& context, IndexExpr& index, const ExprResult& object, ScopeStack& scopes,
                         const std::string& scope, CompilationModel& model, bool assign_target) {
    if (std::optional<ExprResult> property =
            compile_bare_indexed_property(context, index, scopes, scope, model, assign_target))
        return *property;
    if (std::optional<ExprResult> property =
            compile_scoped_indexed_property(context, index, scopes, scope, model, assign_target))
        return *property;
    if (std::optional<ExprResult> property =
            compile_member_indexed_property(context, index, scopes, scope, model, assign_target))
        return *property;
    if (std::optional<ExprResult> property =
            compile_index_accessors(context, index, object, scopes, scope, model, assign_target))
        return *property;
    compile_expression(context, index.index.get(), scopes, scope, model);
    for (auto& more : index.more_indices) compile_expression(context, more.get(), scopes, scope, model);
    if (names_any_function(index.object.get(), object, model, scope) ||
        !function_operand_name(index.object.get(), object).empty()) {
        error_at(context, model, index, "Type '$func@const' doesn't support the indexing operator");
        return ExprResult();
    }
    // A function has no fields to index.
    if (const auto* member = node_cast<const MemberAccessExpr>(index.object.get()); member && !member->is_scope_access)
        if (const ExprResult* function = model.expression_results.find(member->object.get());
            function && names_any_function(member->object.get(), *function, model, scope)) {
            error_at(context, model, *member, "'" + member->member + "' is not a member of '$func'");
            return ExprResult();
        }
    if (names_methods_without_call(index.object.get(), object, scope, model)) {
        error_at(context, model, index, "Invalid operation on method");
        return ExprResult();
    }
    if (!object.has_type) {
        report_missing_indexed_member(context, index, scope, model);
        return ExprResult();
    }
    if (!index.index) return compile_index_without_arguments(context, index, object, scope, model);
    if (object.type.is_array || type_is_named(value_type_of(object.type), "string")) {
        check_number_index(context, index, object, scope, model);
        index_by_handle_objects(index, scope, model);
    }
    ExprResult result;
    bool temporary = false;
    std::string cell;
    if (!object.type.is_array && strip_template_wrapper(object.type.name, "grid", cell)) {
        check_grid_index(context, index, object, scope, model);
        index_by_handle_objects(index, scope, model);
        result = typed(cell);
    } else if (object.type.is_array) {
        result = typed(element_type(object.type));
    } else if (type_is_named(value_type_of(object.type), "string")) {
        result = typed("uint8");
        // The elements of a const string are const.
        result.type.is_const = object.type.is_const;
    } else if (object.type.name == "dictionary") {
        check_dictionary_key(context, index, model);
        result = typed("var");
    } else {
        // A const object, and this in a const method, reach only the const opIndex methods.
        ExprResult seen = object;
        seen.type.is_const = seen.type.is_const || is_this_of_const_method(index.object.get(), context);
        auto candidates = collect_method_candidates(model, value_type_of(seen.type), scope, "opIndex", true);
        if (seen.type.is_const)
            std::erase_if(candidates, [](const FunctionInfo* method) { return !method->is_const && !method->is_api; });
        if (candidates.empty()) {
            const SemanticType owner = value_type_of(seen.type);
            const FunctionInfo* method = find_api_method(model, owner, "opIndex");
            // An engine object indexed through its accessors gives what the get accessor returns.
            if (!method) method = find_api_method(model, owner, "get_opIndex");
            if (!method) return report_not_indexable(context, index, seen.type, scope, model);
            result = typed(method->return_type);
        } else {
            result = class_index(context, index, seen, candidates, scope, model);
            if (!result.has_type) return result;
            temporary = is_temporary_index_result(result, scope, model);
        }
    }
    // The value elements of a const array or grid are const.
    if (object.type.is_array || !cell.empty())
        result.type.is_const = result.type.is_const || (is_const_container(object.type) && !result.type.is_handle);
    result.type.reference = reference_none;
    // The elements of a const array are read-only.
    result.assignable = !is_const_array_value(object.type) && !temporary;
    return result;
}

ExprResult compile_member_access(AnalysisContext& context, MemberAccessExpr& member, const ExprResult& object,
                                 const std::string& scope, CompilationModel& model) {
    // A function has no fields; a called member of one is reported by the call compiler.
    if (context.callee_expression != &member && names_any_function(member.object.get(), object, model, scope)) {
        error_at(context, model, member, "'" + member.member + "' is not a member of '$func'");
        return ExprResult();
    }
    if (names_methods_without_call(member.object.get(), object, scope, model)) {
        error_at(context, model, member, "Invalid operation on method");
        return ExprResult();
    }
    if (!object.has_type) return ExprResult();
    // A typedef has the members of the type it names.
    const SemanticType named = through_typedef(object.type, model);
    const SemanticType owner = value_type_of(named);
    // Property accessors win over a field of their name. An array has no property accessors or methods of its elements.
    // Of accessors that differ only in constness, the one of the object's constness is taken.
    const bool const_object = object.type.is_const || is_this_of_const_method(member.object.get(), context);
    const auto find_accessor = [&](const char* prefix, size_t parameters) -> const FunctionInfo* {
        if (owner.is_array) return nullptr;
        auto found = collect_method_candidates(model, owner, scope, prefix + member.member, true);
        std::stable_partition(found.begin(), found.end(),
                              [const_object](const FunctionInfo* method) { return method->is_const == const_object; });
        return accessor(found, parameters);
    };
    const FunctionInfo* getter = find_accessor("get_", 0);
    const FunctionInfo* setter = find_accessor("set_", 1);
    if (getter || setter) {
        share_constructed_object(member.object.get(), object.type, model);
        // A const object (this in a const method too) reads a property only through a const get
        // accessor, and writes it through no set accessor that is not const.
        const bool read_only_setter = setter && const_object && !setter->is_const && !setter->is_api;
        ExprResult result = typed(getter ? getter->return_type : setter->parameters[0].type);
        if (read_only_setter) setter = nullptr;
        result.read_only_getter = getter && const_object && !getter->is_const && !getter->is_api;
        result.read_only_setter = read_only_setter;
        result.kind = symbol_property;
        result.symbol = getter ? getter->cpp_name : std::string();
        result.setter_symbol = setter ? setter->cpp_name : std::string();
        if (setter) result.setter_reference = setter->parameters.back().type.reference;
        result.assignable = setter != nullptr;
        return result;
    }
    if (const FieldInfo* field = find_type_member(model, owner, scope, member.member)) {
        check_property_access(*field, owner, scope, model, context_file(context), member.line, member.column);
        ExprResult result = typed(field->type);
        result.kind = symbol_member_field;
        result.symbol = field->qualified_name;
        if (const ClassInfo* record = owner.is_array ? nullptr : lookup_scoped_name(model, owner.name, scope))
            if (const ClassInfo* hidden = field_hidden_by_method(model, *record, member.member))
                member.annotate().hidden_field_class = global_cpp_name(*hidden);
        // The fields of a const object, and of this in a const method, are read-only.
        result.assignable = !object.type.is_const && !is_this_of_const_method(member.object.get(), context);
        // A value field of a read-only object is const: its array or string is not changed either.
        if (!result.assignable && !result.type.is_handle) result.type.is_const = true;
        return result;
    }
    share_constructed_object(member.object.get(), object.type, model);
    const auto methods = owner.is_array ? std::vector<const FunctionInfo*>()
                                        : collect_method_candidates(model, owner, scope, member.member, false);
    if (methods.size() == 1) {
        // A called method is checked once the call has chosen it.
        if (context.callee_expression != &member)
            check_method_access(*methods.front(), scope, model, context_file(context), member.line, member.column);
        ExprResult result = typed(methods.front()->return_type);
        result.kind = symbol_method;
        result.symbol = methods.front()->cpp_name;
        return result;
    }
    // A called member found nowhere is reported by the call compiler.
    // An engine object's get_ method that is no accessor still gives the member it names, which the
    // generated code reads through it.
    if (!owner.is_array && methods.empty())
        for (const FunctionInfo* method : collect_method_candidates(model, owner, scope, "get_" + member.member, false))
            if (method->is_api && method->parameters.empty()) {
                ExprResult result = typed(method->return_type);
                result.kind = symbol_property;
                result.symbol = method->cpp_name;
                return result;
            }
    if (!methods.empty() || context.callee_expression == &member) return ExprResult();
    ExprResult result;
    if (is_missing_member(model, owner, scope, member.member))
        error_at(context, model, member,
                 "'" + member.member + "' is not a member of '" + (object.kind == symbol_enum_value ? "const " : "") +
                     member_owner_text(named, member.object.get(), object, scope, model) + "'");
    else if (names_intrinsic_method(owner, member.member))
        result.kind = symbol_method; // an array's or string's method named without a call
    return result;
}

bool is_this_of_const_method(const Expr* node, const AnalysisContext& context) {
    const auto* self = node_cast<const IdentifierExpr>(node);
    return self && self->name == "this" && !context.const_method_class.empty();
}

} // namespace ZOQ::Compiler
