#include "backend/property_emitter.h"

#include "backend/binary_emitter.h"
#include "backend/call_emitter.h"
#include "backend/expression_emitter.h"
#include "backend/generation_context.h"
#include "backend/missing_ir.h"
#include "backend/protected_literals.h"

namespace ZOQ::Compiler {
namespace {

std::string object_value(const IrExpression& member, GenerationContext& context) {
    return "zoq_member_object(" + emit_object_text(ir_operand(member, 0), context) + ")";
}

bool is_plain_string(const IRTypeRef& type) { return type.name == "string" && !type.is_handle && !type.is_array; }

} // namespace

bool is_known_member(const IrExpression& member) { return member.member->field || member.member->member_flag; }

std::string member_accessor_name(const IrExpression& member) {
    return member.member->field_prefix ? "zoq_field_" + member.text : member.text;
}

std::string emit_member_value(const IrExpression& member, const std::string& object, GenerationContext& context) {
    const std::string field = "zoq_field_value(" + object + "." + cpp_field_name(member) + ")";
    if (member.member->field) return field;
    const std::string getter = object + ".get_" + member_accessor_name(member) + "()";
    const std::string read = member.member->member_flag ? "return " + getter + ";"
                                                        : "if constexpr (requires { " + getter + "; }) return " +
                                                              getter + "; else return " + field + ";";
    // What a get accessor returns would die with a lambda around the read: the full expression keeps it.
    context.kept_temporaries = true;
    return "::zoq_keep_temporary([&]() -> decltype(auto) { " + read + " })";
}

bool is_string_element_access(const IrExpression& index) {
    return index.operands.size() == 2 && index.accessor_call.empty() && index.setter_call.empty() &&
           !index.index->indexed_property && is_plain_string(index.operands[0].type);
}

std::string emit_member_access(const IrExpression& member, GenerationContext& context) {
    const std::string field = cpp_field_name(member);
    const std::string object = object_value(member, context);
    const std::string getter = "get_" + member_accessor_name(member) + "()";
    if (member.member->field)
        return member.member->shared_field ? "(" + object + "." + field + ")"
                                           : "zoq_field_value(" + object + "." + field + ")";
    if (member.member->member_flag) return object + "." + getter;
    const auto bound = [&](const std::string& receiver) {
        return "zoq_bind_script_method(" + receiver + ", " +
               emit_protected_literal("\"" + member.text + "\"", context) +
               ", [](auto& zoq_receiver, auto&&... zoq_m_args) -> decltype(auto) { return zoq_receiver." + field +
               "(std::forward<decltype(zoq_m_args)>(zoq_m_args)...); })";
    };
    if (member.member->method) return bound(object);
    // A member of an object that only C++ knows.
    return "([](auto&& zoq_object) -> decltype(auto) { if constexpr (requires { zoq_object." + getter +
           "; }) return zoq_object." + getter + "; else if constexpr (requires { zoq_object." + field +
           "; }) return zoq_field_value(zoq_object." + field + "); else return " + bound("zoq_object") + "; })(" +
           object + ")";
}

std::string emit_property_increment(const IrExpression& member, const std::string& op, bool prefix,
                                    GenerationContext& context) {
    if (member.member->is_scope_access || member.member->field) {
        const std::string target = member.member->is_scope_access
                                       ? emit_qualified_member_text(member, context)
                                       : object_value(member, context) + "." + cpp_field_name(member);
        return prefix ? op + target : "(" + target + op + ")";
    }
    const std::string accessor = member_accessor_name(member);
    const std::string getter = "zoq_object.get_" + accessor + "()";
    const std::string setter = "zoq_object.set_" + accessor;
    const std::string field = "zoq_object." + cpp_field_name(member);
    return "([](auto&& zoq_object) { if constexpr (requires { " + getter + "; " + setter + "(" + getter +
           "); }) { auto zoq_previous = " + getter + "; auto zoq_next = zoq_previous; " + op + "zoq_next; " + setter +
           "(zoq_next); return " + (prefix ? "zoq_next" : "zoq_previous") + "; } else return " +
           (prefix ? op + field : field + op) + "; })(" + object_value(member, context) + ")";
}

std::string emit_property_slot(const IrExpression& property, GenerationContext& context) {
    const std::string slot = "::zoq_property_slot<" + property.property_slot_type + ">(";
    if (property.kind == ir_index) {
        // The index is taken when the argument is, the set accessor called with it after the call; an
        // index the accessor writes is the variable itself.
        const IndexDetails& details = *property.index;
        const std::string index =
            (details.setter_writes_index ? "[&zoq_index = " : "[zoq_index = ") +
            emit_decay_copy(emit_value_text(ir_operand(property, 1), context), details.index_type) + "]";
        if (!property.setter_call.empty())
            return slot + index + "(auto&& zoq_value) { " + property.setter_call + "(zoq_index, zoq_value); })";
        const IrExpression& member = ir_operand(property, 0);
        const std::string setter = details.setter_pointer.empty() ? "zoq_object.set_" + cpp_member_name(member)
                                                                  : "(zoq_object.*" + details.setter_pointer + ")";
        return slot + object_value(member, context) + ", " + index + "(auto& zoq_object, auto&& zoq_value) { " +
               setter + "(zoq_index, zoq_value); })";
    }
    if (property.kind == ir_member_access && !property.member->is_scope_access)
        return slot + object_value(property, context) + ", [](auto& zoq_object, auto&& zoq_value) { zoq_object.set_" +
               member_accessor_name(property) + "(zoq_value); })";
    return slot + "[&](auto&& zoq_value) { " + property.setter_call + "(zoq_value); })";
}

std::string emit_indexed_property(const IrExpression& index, GenerationContext& context) {
    const IrExpression& member = ir_operand(index, 0);
    const std::string& pointer = index.index->getter_pointer;
    const std::string callee = pointer.empty() ? "zoq_deref(zoq_object).get_" + cpp_member_name(member)
                                               : "(zoq_deref(zoq_object).*" + pointer + ")";
    return "zoq_call_reversed(zoq_reversed_arguments{" +
           emit_decay_copy(emit_value_text(ir_operand(index, 1), context), index.index->index_type) + ", " +
           emit_value_text(ir_operand(member, 0), context) +
           "}, [&](auto&& zoq_object, auto&& zoq_index) -> decltype(auto) { return " + callee + "(zoq_index); })";
}

std::string emit_member_index(const IrExpression& index, GenerationContext& context) {
    const IrExpression& member = ir_operand(index, 0);
    const bool string_index = is_string_element_access(index) && index.operands[0].analysis_flag;
    const auto element = [&](const std::string& object, const std::string& at) {
        const std::string read = emit_member_value(member, object, context);
        const std::string value = member.const_receiver ? "::zoq_const_receiver(" + read + ")" : read;
        if (!string_index) return "::zoq_element_of(" + value + ", " + at + ")";
        return (index.string_byte_slot ? "::zoq_string_byte_slot(" : "::zoq_string_element(") + value + ", " + at + ")";
    };
    const IrExpression& owner = ir_operand(member, 0);
    const IrExpression& at = ir_operand(index, 1);
    const std::string object = object_value(member, context);
    if (is_known_member(member) && !changes_state(owner) && !changes_state(at))
        return element(object, emit_value_text(at, context));
    std::string body = "return " + element("zoq_object", "zoq_index") + ";";
    if (!is_known_member(member)) {
        const std::string getter = "zoq_object.get_" + (member.member->field_prefix ? "zoq_field_" : std::string()) +
                                   cpp_member_name(member) + "(zoq_index)";
        body = "if constexpr (requires { " + getter + "; }) return " + getter + "; else " + body;
    }
    // The index is evaluated before the object.
    return emit_last_first_call("[&](auto&& zoq_object, auto&& zoq_index) -> decltype(auto) { " + body + " }",
                                {object, emit_value_text(at, context)}, {&owner, &at});
}

} // namespace ZOQ::Compiler
