#include "backend/member_assignment_emitter.h"

#include "backend/binary_emitter.h"
#include "backend/call_emitter.h"
#include "backend/expression_emitter.h"
#include "backend/missing_ir.h"
#include "backend/operator_text.h"
#include "backend/property_emitter.h"
#include "frontend/token.h"

namespace ZOQ::Compiler {
namespace {

std::string compound_value(const std::string& helper, int32_t op, const std::string& current,
                           const std::string& right) {
    if (!helper.empty()) return helper + "(" + current + ", " + right + ")";
    return "(" + current + " " + compound_operator_text(op) + " " + right + ")";
}

std::string reversed_call(const std::string& arguments, const std::string& parameters, const std::string& statement) {
    return emit_reversed_call(arguments, "[&](" + parameters + ") { " + statement + "; }");
}

// The operators whose script meaning C++ does not spell ("/=", "**=",
// ">>>=", ...) go through the SDK's assignment helpers here too.
std::string static_member_assignment(const IrExpression& member, int32_t op, const IrExpression& right,
                                     GenerationContext& context) {
    const std::string target = emit_qualified_member_text(member, context);
    if (!member.setter_call.empty())
        return emit_accessor_assignment(member, target, member.setter_call, op, right, context);
    const std::string value = emit_operand_text(right, context);
    const std::string helper = operator_helper_name(op);
    if (!helper.empty()) return helper + "_assign(" + target + ", " + value + ")";
    return target + " " + ir_operator_spelling(op) + " " + value;
}

// `op` on a field or a property, as the analysis found it. The value is evaluated before the object
// where the order can show; a property assignment gives no value.
std::string known_member_assignment(const IrExpression& member, int32_t op, const IrExpression& right,
                                    GenerationContext& context) {
    const bool field = member.member->field;
    const IrExpression& owner = ir_operand(member, 0);
    const bool value_first = changes_state(owner) || changes_state(right);
    const std::string object =
        value_first ? "zoq_object" : "zoq_member_object(" + emit_value_text(owner, context) + ")";
    const std::string value = value_first ? "zoq_right" : emit_operand_text(right, context);
    const std::string target = object + "." + cpp_field_name(member);
    const std::string getter = object + ".get_" + member_accessor_name(member) + "()";
    // A set accessor that may write its argument is given a copy.
    const auto set = [&](const std::string& argument) {
        const std::string call = object + ".set_" + member_accessor_name(member);
        if (!member.member->setter_takes_variable) return call + "(" + argument + ")";
        return "([&](auto zoq_copy) { " + call + "(zoq_copy); })(" + argument + ")";
    };
    std::string text;
    if (op == int32_t(TokenKind::assign)) {
        text = field ? "zoq_assign_field(" + target + ", " + value + ")" : set(value);
    } else if (field) {
        text = "zoq_assign_field(" + target + ", " +
               compound_value(operator_helper_name(op), op, "zoq_field_value(" + target + ")", value) + ")";
    } else {
        // The property's type, also for a set accessor that takes its value by reference.
        std::string next = compound_value(operator_helper_name(op), op, getter, value);
        if (is_real_into_integer(member, right))
            next = "::zoq_stored_number<std::decay_t<decltype(" + getter + ")>>(" + next + ")";
        text = set("std::decay_t<decltype(" + getter + ")>(" + next + ")");
    }
    if (!value_first) return text;
    return emit_reversed_call(emit_operand_text(right, context) + ", zoq_deref(" + emit_value_text(owner, context) +
                                  ")",
                              "[&](auto&& zoq_object, auto&& zoq_right) -> decltype(auto) { return " + text + "; }");
}

} // namespace

std::string emit_accessor_assignment(const IrExpression& target, const std::string& name_text,
                                     const std::string& setter_name, int32_t op, const IrExpression& right,
                                     GenerationContext& context) {
    const std::string value = emit_operand_text(right, context);
    if (op == int32_t(TokenKind::assign))
        return "([&](auto&& zoq_value) { " + setter_name + "(zoq_value); })(" + value + ")";
    const std::string helper = operator_helper_name(op);
    std::string next = helper.empty() ? "(" + name_text + " " + compound_operator_text(op) + " zoq_value)"
                                      : helper + "(" + name_text + ", zoq_value)";
    const std::string property_type = "std::decay_t<decltype(" + name_text + ")>";
    if (is_real_into_integer(target, right)) next = "::zoq_stored_number<" + property_type + ">(" + next + ")";
    // The property's type, also for a set accessor that takes its value by reference.
    return "([&](auto&& zoq_value) { " + property_type + " zoq_result = " + next + "; " + setter_name +
           "(zoq_result); })(" + value + ")";
}

std::string emit_member_assignment(const IrExpression& member, int32_t op, const IrExpression& right,
                                   GenerationContext& context) {
    if (member.member->is_scope_access) return static_member_assignment(member, op, right, context);
    if (is_known_member(member)) return known_member_assignment(member, op, right, context);
    const std::string field = "zoq_object." + cpp_field_name(member);
    const std::string getter = "zoq_object.get_" + member_accessor_name(member) + "()";
    const std::string setter = "zoq_object.set_" + member_accessor_name(member);
    const std::string object = "zoq_deref(" + emit_value_text(ir_operand(member, 0), context) + ")";
    if (op == int32_t(TokenKind::assign)) {
        const std::string lambda =
            "[](auto&& zoq_object, auto&& zoq_right) -> decltype(auto) { if constexpr (requires { " + setter +
            "(zoq_right); }) { auto zoq_value = zoq_right; " + setter +
            "(zoq_value); return zoq_value; } else return zoq_assign_field(" + field + ", zoq_right); }";
        // The value is evaluated before the object.
        return emit_last_first_call(lambda, {object, emit_operand_text(right, context)},
                                    {&ir_operand(member, 0), &right});
    }
    const std::string helper = operator_helper_name(op);
    std::string value = compound_value(helper, op, "zoq_current", "zoq_right");
    if (is_real_into_integer(member, right)) value = "::zoq_stored_number<decltype(zoq_current)>(" + value + ")";
    // As for "=", the value is evaluated before the object where the order can show.
    const bool value_first = changes_state(ir_operand(member, 0)) || changes_state(right);
    const std::string right_text = emit_operand_text(right, context);
    const std::string take_right = value_first ? "" : "auto&& zoq_right = " + right_text + "; ";
    const auto through_accessors = [&](const std::string& value_type) {
        return "{ auto zoq_current = " + getter + "; " + take_right + value_type + " zoq_value = " + value + "; " +
               setter + "(zoq_value); return zoq_value; }";
    };
    // A set accessor taking its value by reference is given the property's type.
    const std::string property_type = "std::decay_t<decltype(" + getter + ")>";
    const std::string body = "if constexpr (requires { " + getter + "; " + setter + "(" + getter + "); }) " +
                             through_accessors("auto") + " else if constexpr (requires(" + property_type +
                             "& zoq_probe) { " + setter + "(zoq_probe); }) " + through_accessors(property_type) +
                             " else { " + take_right + "return zoq_assign_field(" + field + ", " +
                             compound_value(helper, op, "zoq_field_value(" + field + ")", "zoq_right") + "); }";
    if (value_first)
        return emit_reversed_call(right_text + ", " + object,
                                  "[&](auto&& zoq_object, auto&& zoq_right) -> decltype(auto) { " + body + " }");
    return "([&](auto&& zoq_object) -> decltype(auto) { " + body + " })(" + object + ")";
}

std::string emit_index_assignment(const IrExpression& index, const IrExpression& right, const std::string& value,
                                  GenerationContext& context) {
    const IrExpression& object = ir_operand(index, 0);
    const std::string element = emit_value_text(ir_operand(index, 1), context);
    const IndexDetails& details = *index.index;
    if (!index.setter_call.empty())
        return reversed_call(emit_decay_copy(value, details.index_text2) + ", " +
                                 emit_decay_copy(element, details.index_type),
                             "auto&& zoq_index, auto&& zoq_value", index.setter_call + "(zoq_index, zoq_value)");
    const std::string three = "auto&& zoq_object, auto&& zoq_index, auto&& zoq_value";
    if (object.kind == ir_member_access && !object.member->is_scope_access) {
        if (index.operands.size() > 2) return {};
        const std::string owner = emit_value_text(ir_operand(object, 0), context);
        if (details.indexed_property) {
            const std::string setter = details.setter_pointer.empty()
                                           ? "zoq_deref(zoq_object).set_" + cpp_member_name(object)
                                           : "(zoq_deref(zoq_object).*" + details.setter_pointer + ")";
            return reversed_call(emit_decay_copy(value, details.index_text2) + ", " +
                                     emit_decay_copy(element, details.index_type) + ", " + owner,
                                 three, setter + "(zoq_index, zoq_value)");
        }
        const std::string setter = std::string("zoq_object.set_") + (object.member->field_prefix ? "zoq_field_" : "") +
                                   cpp_member_name(object);
        const auto store = [&](const std::string& owner_value, const std::string& at, const std::string& stored) {
            const std::string read = emit_member_value(object, owner_value, context);
            if (is_string_element_access(index))
                return "::zoq_string_set_element(" + read + ", " + at + ", " + stored + ")";
            if (details.method_pointer.empty()) return "(zoq_deref(" + read + ")[" + at + "] = " + stored + ")";
            return "((zoq_deref(" + read + ").*" + details.method_pointer + ")(" + at + ") = " + stored + ")";
        };
        const bool ordered =
            changes_state(ir_operand(object, 0)) || changes_state(ir_operand(index, 1)) || changes_state(right);
        if (is_known_member(object) && !ordered) return store("zoq_member_object(" + owner + ")", element, value);
        // An indexed set accessor of the member's name is reached where the analysis knows no member.
        std::string body = "return " + store("zoq_object", "zoq_index", "zoq_value") + ";";
        if (!is_known_member(object))
            body = "if constexpr (requires { " + setter + "(zoq_index, zoq_value); }) { " + setter +
                   "(zoq_index, zoq_value); return zoq_value; } else " + body;
        const std::string lambda = "[&](" + three + ") -> decltype(auto) { " + body + " }";
        // The value is evaluated first, then the index, then the object.
        return emit_last_first_call(lambda, {"zoq_deref(" + owner + ")", element, value},
                                    {&ir_operand(object, 0), &ir_operand(index, 1), &right});
    }
    if (!is_string_element_access(index)) return {};
    return reversed_call(value + ", " + element + ", " + emit_value_text(object, context), three,
                         "::zoq_string_set_element(zoq_deref(zoq_object), zoq_index, zoq_value)");
}

} // namespace ZOQ::Compiler
