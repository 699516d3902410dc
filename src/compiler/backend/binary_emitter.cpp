#include "backend/binary_emitter.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>

#include "backend/expression_emitter.h"
#include "backend/member_assignment_emitter.h"
#include "backend/missing_ir.h"
#include "backend/operator_text.h"
#include "backend/property_emitter.h"
#include "frontend/cpp_identifier.h"
#include "frontend/expression_effects.h"
#include "frontend/operator_table.h"
#include "frontend/token.h"
#include "semantic/scoped_lookup.h"

namespace ZOQ::Compiler {
std::string operator_helper_name(int32_t op) {
    switch (TokenKind(op)) {
    case TokenKind::slash:
    case TokenKind::slash_assign:
        return "::zoq_divide";
    case TokenKind::percent:
    case TokenKind::percent_assign:
        return "::zoq_modulo";
    case TokenKind::star_star:
    case TokenKind::star_star_assign:
        return "::zoq_power";
    case TokenKind::shift_left:
    case TokenKind::shift_left_assign:
        return "::zoq_shift_left";
    case TokenKind::shift_right:
    case TokenKind::shift_right_assign:
        return "::zoq_shift_right_logical";
    case TokenKind::shift_right_unsigned:
    case TokenKind::shift_right_unsigned_assign:
        return "::zoq_shift_right_arithmetic";
    default:
        return {};
    }
}

namespace {

// The SDK function object of an ordered operator on two primitive operands that need no conversion:
// one type for all its uses, where a lambda would be a new one to instantiate at each; empty for the
// others.
std::string ordered_operation(TokenKind op) {
    static const std::unordered_map<TokenKind, std::string_view> operations = {
        {TokenKind::plus, "plus"},
        {TokenKind::minus, "minus"},
        {TokenKind::star, "multiply"},
        {TokenKind::slash, "divide"},
        {TokenKind::percent, "modulo"},
        {TokenKind::star_star, "power"},
        {TokenKind::shift_left, "shift_left"},
        {TokenKind::shift_right, "shift_right_logical"},
        {TokenKind::shift_right_unsigned, "shift_right_arithmetic"},
        {TokenKind::amp, "bit_and"},
        {TokenKind::pipe, "bit_or"},
        {TokenKind::caret, "bit_xor"},
        {TokenKind::caret_caret, "logical_xor"},
        {TokenKind::equal_equal, "equal"},
        {TokenKind::not_equal, "not_equal"},
        {TokenKind::less, "less"},
        {TokenKind::less_equal, "less_equal"},
        {TokenKind::greater, "greater"},
        {TokenKind::greater_equal, "greater_equal"},
    };
    const auto found = operations.find(op);
    return found == operations.end() ? std::string() : "::zoq_ordered_" + std::string(found->second) + "{}";
}

std::string operand(const IrExpression& value, GenerationContext& context) { return emit_value_text(value, context); }
std::string converted(const IrExpression& value, GenerationContext& context) {
    return emit_operand_text(value, context);
}

// The operand narrowed to float when the record says so, else converted.
bool is_string_element(const IrExpression& value) { return value.kind == ir_index && is_string_element_access(value); }

bool is_primitive(const IRTypeRef& type) {
    return !type.is_handle && !type.is_array && is_primitive_type_name(type.name);
}

bool is_number(const IRTypeRef& type) { return is_primitive(type) && type.name != "bool" && type.name != "void"; }

bool is_integer(const IRTypeRef& type) { return is_number(type) && type.name != "float" && type.name != "double"; }

// A string element that an arithmetic, bitwise or comparison operator takes with a number (or
// another element) is its byte value: s[i] ^ 1, h += s[i]. The analysis marks an assigned one.
bool reads_byte_value(const IrExpression& expression, size_t side) {
    const int32_t op = int32_t(expression.binary->operator_token);
    const IrExpression& other = ir_operand(expression, 1 - side);
    if (op == int32_t(TokenKind::assign) || op == int32_t(TokenKind::and_and) || op == int32_t(TokenKind::or_or) ||
        op == int32_t(TokenKind::caret_caret) || op == int32_t(TokenKind::kw_is))
        return false;
    return is_string_element(ir_operand(expression, side)) && (is_number(other.type) || is_string_element(other));
}

bool converts_operands(TokenKind op) {
    using enum TokenKind;
    switch (op) {
    case plus:
    case minus:
    case star:
    case less:
    case less_equal:
    case greater:
    case greater_equal:
    case equal_equal:
    case not_equal:
    case assign:
    case plus_assign:
    case minus_assign:
    case star_assign:
        return true;
    default:
        return false;
    }
}

// A decimal integer literal that the operator converts to the real type of the other operand, written
// as a literal of that type when the conversion is exact. Under strict floating-point semantics the
// C++ compiler keeps every conversion for run time, even of a constant.
std::string real_literal(const IrExpression& expression, size_t side, const std::string& text) {
    const IrExpression& value = ir_operand(expression, side);
    const IRTypeRef& other = ir_operand(expression, 1 - side).type;
    if (value.kind != ir_number || !is_integer(value.type) || !is_number(other) ||
        !converts_operands(expression.binary->operator_token) || text.empty() || (text[0] == '0' && text != "0") ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return text;
    // Below 2^24 (float) and 2^53 (double) every integer is exact.
    if (other.name == "float" && text.size() <= 7) return text + ".0f";
    if (other.name == "double" && text.size() <= 15) return text + ".0";
    return text;
}

std::string side_value(const IrExpression& expression, size_t side, GenerationContext& context) {
    const IrExpression& value = ir_operand(expression, side);
    if (expression.binary->operator_flags[side]) return "static_cast<float>(" + operand(value, context) + ")";
    if (reads_byte_value(expression, side)) return "::zoq_string_byte(" + converted(value, context) + ")";
    return real_literal(expression, side, converted(value, context));
}

std::string cast_operand(const std::string& type, const std::string& text) {
    return type.empty() ? text : "static_cast<" + type + ">(" + text + ")";
}

} // namespace

bool is_real_into_integer(const IrExpression& target, const IrExpression& value) {
    return is_integer(target.type) && is_number(value.type) && !is_integer(value.type);
}

namespace {

// An operation between integers of different signedness (the analysis names its type) runs on both
// operands converted by the SDK: signed or unsigned as analysed, as wide as C++ makes the two.
bool is_mixed_sign(const std::string& type) {
    return type == "int" || type == "uint" || type == "int64" || type == "uint64";
}

std::string member_initializer(const IrExpression& expression, GenerationContext& context) {
    const BinaryDetails& details = *expression.binary;
    if (details.declaration_name.empty()) fail_unsupported_expression(expression);
    const std::string value = operand(ir_operand(expression, 1), context);
    const std::string target = "this->" + to_cpp_identifier(details.declaration_name);
    if (!details.declaration_owned) return "(" + target + " = " + value + ")";
    const std::string storage = "::zoq_owned_value<" + details.declaration_type_text + ">";
    const std::string init =
        details.declaration_adopt ? storage + "::zoq_adopt(" + value + ")" : storage + "{" + value + "}";
    return "(" + target + ".zoq_initialize(" + init + "))";
}

// Operators whose text is a call or an operator of the two operand texts.
std::string operator_form(const IrExpression& expression, GenerationContext& context) {
    const BinaryDetails& details = *expression.binary;
    const int32_t op = int32_t(details.operator_token);
    const std::string helper = operator_helper_name(op);
    const bool assignment = is_assignment_operator(TokenKind(op));
    if (!helper.empty() && assignment) {
        if (ir_operand(expression, 0).kind == ir_member_access)
            return emit_member_assignment(ir_operand(expression, 0), op, ir_operand(expression, 1), context);
        const std::string target = operand(ir_operand(expression, 0), context);
        if (is_mixed_sign(details.operator_text))
            return "::zoq_mixed_sign_assign<" + std::string(details.operator_text.starts_with("u") ? "false" : "true") +
                   ">(" + target + ", " + side_value(expression, 1, context) +
                   ", [](auto zoq_a, auto zoq_b) { return " + helper + "(zoq_a, zoq_b); })";
        return helper + "_assign(" + target + ", " + side_value(expression, 1, context) + ")";
    }
    if (helper.empty() && assignment) {
        const IrExpression& left = ir_operand(expression, 0);
        if (left.kind == ir_member_access) return emit_member_assignment(left, op, ir_operand(expression, 1), context);
        if (op != int32_t(TokenKind::assign) && is_real_into_integer(left, ir_operand(expression, 1)))
            return "::zoq_real_operation_assign(" + operand(left, context) + ", " + side_value(expression, 1, context) +
                   ", [](auto zoq_a, auto zoq_b) { return zoq_a " + compound_operator_text(op) + " zoq_b; })";
        if (left.kind == ir_index && op == int32_t(TokenKind::assign)) {
            const IrExpression& right = ir_operand(expression, 1);
            std::string text = emit_index_assignment(left, right, converted(right, context), context);
            if (!text.empty()) return text;
        }
    }
    const bool ordered =
        details.ordered_operands && !assignment && op != int32_t(TokenKind::and_and) && op != int32_t(TokenKind::or_or);
    if (ordered && details.operator_text.empty() && is_primitive(ir_operand(expression, 0).type) &&
        is_primitive(ir_operand(expression, 1).type)) {
        const std::string operation = ordered_operation(TokenKind(op));
        if (!operation.empty()) return emit_ordered_operands(expression, operation, context);
    }
    // A new object that the operator method's parameter takes over stays an rvalue.
    const auto ordered_name = [&](size_t i, const std::string& name) {
        return ir_operand(expression, i).adopting_owner.empty() ? name : "std::move(" + name + ")";
    };
    const std::string left = ordered ? ordered_name(0, "zoq_left") : side_value(expression, 0, context);
    const std::string right = ordered ? ordered_name(1, "zoq_right") : side_value(expression, 1, context);
    const bool mixed = is_mixed_sign(details.operator_text);
    const std::string cast_type = mixed ? std::string() : details.operator_text;
    const std::string first = mixed ? "zoq_a" : left;
    const std::string second = mixed ? "zoq_b" : right;
    std::string body;
    if (!helper.empty())
        body = helper + "(" + cast_operand(cast_type, first) + ", " + cast_operand(cast_type, second) + ")";
    else if (op == int32_t(TokenKind::caret_caret))
        body = "(static_cast<bool>(" + cast_operand(cast_type, first) + ") != static_cast<bool>(" +
               cast_operand(cast_type, second) + "))";
    else {
        const std::string spelling = ir_operator_spelling(op);
        if (spelling.empty()) fail_unsupported_expression(expression);
        body = "(" + cast_operand(cast_type, first) + " " + spelling + " " + cast_operand(cast_type, second) + ")";
    }
    if (mixed)
        body = "::zoq_mixed_sign<" + std::string(details.operator_text.starts_with("u") ? "false" : "true") + ">(" +
               left + ", " + right + ", [](auto zoq_a, auto zoq_b) { return " + body + "; })";
    return ordered ? emit_ordered_operands(
                         expression, "[](auto&& zoq_left, auto&& zoq_right) -> decltype(auto) { return " + body + "; }",
                         context)
                   : body;
}

} // namespace

std::string emit_decay_copy(const std::string& text, const std::string& type) {
    return type.empty() ? text : "std::decay_t<" + type + ">(" + text + ")";
}

std::string emit_reversed_call(const std::string& arguments, const std::string& lambda) {
    return "zoq_call_reversed(zoq_reversed_arguments{" + arguments + "}, " + lambda + ")";
}

namespace {

bool plain_operator(const IrExpression& expression) {
    if (expression.kind != ir_binary) return false;
    const BinaryDetails& details = *expression.binary;
    return !details.has_declaration && expression.setter_call.empty() && !details.assign_through_handle &&
           !is_assignment_operator(details.operator_token) && details.operator_token != TokenKind::kw_is &&
           expression.operands.size() == 2;
}

} // namespace

const IrExpression* chain_continuation(const IrExpression& expression) {
    return plain_operator(expression) && plain_operator(expression.operands[0]) ? &expression.operands[0] : nullptr;
}

bool changes_state(const IrExpression& expression) { return expression_has_side_effects(expression.source); }

std::string emit_last_first_call(const std::string& lambda, const std::vector<std::string>& arguments,
                                 std::initializer_list<const IrExpression*> operands) {
    const bool ordered = std::any_of(operands.begin(), operands.end(),
                                     [](const IrExpression* operand) { return changes_state(*operand); });
    std::string list;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = ordered ? arguments[arguments.size() - 1 - i] : arguments[i];
        list += (i ? ", " : "") + argument;
    }
    return ordered ? emit_reversed_call(list, lambda) : "(" + lambda + ")(" + list + ")";
}

// A number or enum value in a global or a member on the left is read before the right operand runs (a call
// may change it); a local variable or parameter is read when the operator applies.
std::string emit_ordered_operands(const IrExpression& expression, const std::string& operation,
                                  GenerationContext& context) {
    const IrExpression& left = ir_operand(expression, 0);
    std::string first = side_value(expression, 0, context);
    const bool variable =
        (left.kind == ir_identifier && !left.identifier->local_variable) || left.kind == ir_member_access;
    const bool number = is_primitive_type_name(left.type.name) || expression.binary->enum_left;
    if (variable && !left.type.is_handle && !left.type.is_array && number)
        first = "std::remove_cvref_t<decltype(" + first + ")>(" + first + ")";
    return "::zoq_apply_ordered(::zoq_ordered_operands{" + first + ", " + side_value(expression, 1, context) + "}, " +
           operation + ")";
}

namespace {

// The handle of an object value, which "@x = value" through a property accessor passes.
IrExpression handle_operand(const IrExpression& value) {
    if (value.type.is_handle || value.type.name == "null" || value.type.name.empty()) return value;
    IrExpression handle;
    handle.kind = ir_unary;
    handle.text = "@";
    handle.type = value.type;
    handle.type.is_handle = true;
    handle.operands.push_back(value);
    return handle;
}

// "==" or "!=" between an object or array value and null compares the value's handle with null.
bool compares_value_with_null(const IrExpression& expression) {
    const TokenKind op = expression.binary->operator_token;
    if (op != TokenKind::equal_equal && op != TokenKind::not_equal) return false;
    const IRTypeRef& left = ir_operand(expression, 0).type;
    const IRTypeRef& right = ir_operand(expression, 1).type;
    const auto value = [](const IRTypeRef& type) {
        return !type.is_handle && !type.name.empty() && type.name != "null";
    };
    return (left.name == "null" && value(right)) || (right.name == "null" && value(left));
}

// An operator whose method the analysis chose beside other overloads calls it directly: through its
// member pointer, or a const one on a const view of its object, where C++ reaches only the const
// overloads.
std::string direct_operator_call(const IrExpression& expression, GenerationContext& context) {
    const BinaryDetails& details = *expression.binary;
    const size_t object = details.operator_object_right ? 1 : 0;
    const std::string& method = details.const_operator_method;
    const std::string receiver = side_value(expression, object, context);
    const std::string argument = "(" + side_value(expression, 1 - object, context) + ")";
    const std::string call =
        details.operator_method_pointer.empty()
            ? "::zoq_const_receiver(" + receiver + ")." + to_cpp_identifier(method) + argument
            : "(::zoq_deref(" + receiver + ").*" + details.operator_method_pointer + ")" + argument;
    const TokenKind op = details.operator_token;
    if (method == "opEquals") return std::string(op == TokenKind::not_equal ? "!" : "") + call;
    if (method != "opCmp") return call;
    std::string symbol = ir_operator_spelling(int32_t(op));
    // The object on the right answers the mirrored comparison.
    if (object == 1 && (symbol[0] == '<' || symbol[0] == '>'))
        symbol = (symbol[0] == '<' ? ">" : "<") + symbol.substr(1);
    return "(" + call + " " + symbol + " 0)";
}

} // namespace

std::string emit_binary_expression(const IrExpression& expression, GenerationContext& context) {
    const BinaryDetails& details = *expression.binary;
    const int32_t op = int32_t(details.operator_token);
    if (details.has_declaration) return member_initializer(expression, context);
    if (!details.const_operator_method.empty()) return direct_operator_call(expression, context);
    const IrExpression& left = ir_operand(expression, 0);
    const IrExpression& right = ir_operand(expression, 1);
    if (!expression.setter_call.empty()) return expression.setter_call + "(" + operand(right, context) + ")";
    if (details.assign_through_handle)
        return "::zoq_assign_through_handle(" + operand(left, context) + ", " + converted(right, context) + ")";
    const bool handle_assignment = left.kind == ir_unary && left.text == "@" && op == int32_t(TokenKind::assign);
    if (handle_assignment) {
        const IrExpression& target = ir_operand(left, 0);
        if (target.kind == ir_member_access && target.member->member_flag && !target.member->is_scope_access)
            return emit_member_assignment(target, op, handle_operand(right), context);
        if (target.kind == ir_index && target.index->indexed_property) {
            const IrExpression handle = handle_operand(right);
            std::string text = emit_index_assignment(target, handle, converted(handle, context), context);
            if (!text.empty()) return text;
        }
    }
    // A name or a statically qualified member behind accessor functions, also assigned a handle.
    const IrExpression& target = handle_assignment ? ir_operand(left, 0) : left;
    const bool accessor_target =
        (target.kind == ir_identifier || (target.kind == ir_member_access && target.member->is_scope_access)) &&
        !target.setter_call.empty() && (handle_assignment || is_assignment_operator(TokenKind(op)));
    if (accessor_target)
        return emit_accessor_assignment(
            target, target.kind == ir_identifier ? emit_identifier(target) : target.accessor_call + "()",
            target.setter_call, op, right, context);
    if (op == int32_t(TokenKind::kw_is) || compares_value_with_null(expression))
        return std::string(op == int32_t(TokenKind::not_equal) ? "!" : "") + "zoq_identity_equal(" +
               operand(left, context) + ", " + operand(right, context) + ")";
    return operator_form(expression, context);
}

} // namespace ZOQ::Compiler
