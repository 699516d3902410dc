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
    return "zoq_deref(" + emit_object_text(ir_operand(member, 0), context) + ")";
}

bool is_plain_string(const IRTypeRef& type) { return type.name == "string" && !type.is_handle && !type.is_array; }

} // namespace

std::string member_accessor_name(const IrExpression& member) {
    return member.member->field_prefix ? "zoq_field_" + member.text : member.text;
}

std::string emit_member_value(const IrExpression& member, GenerationContext& context) {
    const std::string field = cpp_member_name(member);
    const std::string getter = "get_" + (member.member->field_prefix ? "zoq_field_" + field : field);
    const std::string lambda = "[&]() -> decltype(auto) { if constexpr (requires { zoq_object." + getter +
                               "(); }) return zoq_object." + getter + "(); else return zoq_field_value(zoq_object." +
                               cpp_field_name(member) + "); }";
    if (member.member->field) return lambda + "()";
    // What a get accessor returns would die with the lambda: the full expression keeps it.
    context.kept_temporaries = true;
    return "::zoq_keep_temporary(" + lambda + ")";
}

bool is_string_element_access(const IrExpression& index) {
    return index.operands.size() == 2 && index.accessor_call.empty() && index.setter_call.empty() &&
           !index.index->indexed_property && is_plain_string(index.operands[0].type);
}

std::string emit_member_access(const IrExpression& member, GenerationContext& context) {
    const std::string getter = "get_" + member_accessor_name(member);
    const std::string field = cpp_field_name(member);
    const std::string name = emit_protected_literal("\"" + member.text + "\"", context);
    const std::string read =
        member.member->shared_field ? "(zoq_object." + field + ")" : "zoq_field_value(zoq_object." + field + ")";
    return "([](auto&& zoq_object) -> decltype(auto) { if constexpr (requires { zoq_object." + getter +
           "(); }) return zoq_object." + getter + "(); else if constexpr (requires { zoq_object." + field +
           "; }) return " + read + "; else return zoq_bind_script_method(zoq_object, " + name +
           ", [](auto& zoq_receiver, auto&&... zoq_m_args) -> decltype(auto) { return zoq_receiver." + field +
           "(std::forward<decltype(zoq_m_args)>(zoq_m_args)...); }); })(" + object_value(member, context) + ")";
}

std::string emit_property_increment(const IrExpression& member, const std::string& op, bool prefix,
                                    GenerationContext& context) {
    if (member.member->is_scope_access) {
        const std::string target = emit_qualified_member_text(member, context);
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
    const std::string getter =
        "get_" + (member.member->field_prefix ? "zoq_field_" + cpp_member_name(member) : cpp_member_name(member));
    const std::string read = emit_member_value(member, context);
    const std::string value = member.const_receiver ? "::zoq_const_receiver(" + read + ")" : read;
    const bool string_index = is_string_element_access(index) && index.operands[0].analysis_flag;
    const std::string string_read = index.string_byte_slot ? "::zoq_string_byte_slot(" : "::zoq_string_element(";
    const std::string element =
        string_index ? string_read + value + ", zoq_index)" : "::zoq_element_of(" + value + ", zoq_index)";
    const std::string lambda =
        "[&](auto&& zoq_object, auto&& zoq_index) -> decltype(auto) { if constexpr (requires { zoq_object." + getter +
        "(zoq_index); }) return zoq_object." + getter + "(zoq_index); else return " + element + "; }";
    // The index is evaluated before the object.
    return emit_last_first_call(lambda, {object_value(member, context), emit_value_text(ir_operand(index, 1), context)},
                                {&ir_operand(member, 0), &ir_operand(index, 1)});
}

} // namespace ZOQ::Compiler
