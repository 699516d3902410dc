#include "backend/call_emitter.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "backend/expression_emitter.h"
#include "backend/generation_context.h"
#include "backend/missing_ir.h"
#include "backend/number_bodies.h"
#include "backend/protected_literals.h"
#include "backend/string_literal_text.h"
#include "frontend/cpp_identifier.h"
#include "semantic/cpp_names.h"

namespace ZOQ::Compiler {
namespace {

constexpr std::array<std::string_view, 15> numeric_types = {
    "int",   "int64",  "uint",  "uint64", "int8", "uint8",  "int16",   "uint16",
    "int32", "uint32", "float", "double", "bool", "size_t", "uintptr",
};

// Lists indexed by position may be shorter than the positions: absent is clear.
template <typename List>
bool bit(const List& list, size_t position) {
    return position < list.size() && list[position];
}

std::string text_at(const std::vector<std::string>& list, size_t position) {
    return position < list.size() ? list[position] : std::string();
}

std::string value(const IrExpression& expression, GenerationContext& context) {
    return emit_value_text(expression, context);
}

std::string factory_text(const CallDetails& details, const std::string& type, GenerationContext& context) {
    return "::zoq_native_template_factory<" + type + (details.handle_construction ? ", true>" : ">") + "(" +
           emit_protected_literal("\"" + details.factory_declaration + "\"", context) + ")";
}

std::string list_construction(const IrExpression& call, GenerationContext& context) {
    const CallDetails& details = *call.call;
    const std::string type = value(ir_operand(call, 0), context);
    const std::string list = value(ir_operand(call, 1), context);
    if (!details.factory_declaration.empty()) return factory_text(details, type, context) + "(" + list + ")";
    const std::string built = lambda_capture(context) + std::string("() { ") + type +
                              " zoq_array_value; zoq_array_value = " + list + "; return zoq_array_value; }()";
    return details.handle_construction ? "zoq_make_handle<" + type + ">(" + built + ")" : built;
}

// A handle stored where the method can reach it (a global, a field, an element) is held for the call,
// so that the object outlives it; a local variable or parameter, and a temporary, hold it already, and
// a method that cannot drop a handle needs none.
std::string method_object(const IrExpression& object, const std::string& method, GenerationContext& context) {
    const bool stored = (object.kind == ir_identifier && !object.identifier->local_variable) ||
                        object.kind == ir_member_access || object.kind == ir_index;
    const bool keep_free = context.keep_free_methods && context.keep_free_methods->contains(object.type.name, method);
    const std::string text = emit_object_text(object, context);
    return stored && !keep_free && object.type.is_handle && !object.type.is_array ? "::zoq_kept(" + text + ")" : text;
}

std::string callee_text(const IrExpression& call, GenerationContext& context) {
    const CallDetails& details = *call.call;
    const IrExpression& callee = ir_operand(call, 0);
    // An object whose const opCall was chosen beside non-const overloads is called through a const view.
    if (callee.const_receiver) return "::zoq_const_receiver(" + emit_object_text(callee, context) + ")";
    // A non-const opCall chosen beside a const one is called through its member pointer.
    if (!details.method_pointer.empty())
        return "(::zoq_deref(" + emit_object_text(callee, context) + ").*" + details.method_pointer + ")";
    // A C++ function standing for a method is given the object and gives the call.
    if (!details.function_name.empty() && callee.kind == ir_member_access && !callee.member->is_scope_access)
        return details.function_name + "(" + method_object(ir_operand(callee, 0), callee.text, context) + ")";
    if (!details.function_name.empty()) return details.function_name;
    if (callee.kind == ir_member_access && callee.member->is_scope_access)
        return emit_qualified_member_text(callee, context);
    if (callee.kind == ir_member_access) {
        const IrExpression& object = ir_operand(callee, 0);
        return (object.const_receiver ? "::zoq_const_receiver(" : "zoq_deref(") +
               method_object(object, callee.text, context) + ")." + cpp_member_name(callee);
    }
    // A conditional may choose null beside a function.
    if (callee.kind == ir_conditional) return "::zoq_bound_function(" + value(callee, context) + ")";
    return value(callee, context);
}

std::string enum_argument(const std::string& argument, const EnumPrintDescription& description,
                          GenerationContext& context) {
    std::string entries;
    for (const auto& [name, value_text] : description.entries)
        entries += std::string(entries.empty() ? "" : ", ") + "{" + emit_identifier_text(name, context) +
                   ", static_cast<int64>(" + value_text + ")}";
    const std::string metadata = "[]() -> const ::ZOQ_Print::enum_description& { static const auto* metadata = new "
                                 "::ZOQ_Print::enum_description{" +
                                 emit_identifier_text(description.name, context) + ", {" + entries +
                                 "}}; return *metadata; }()";
    const std::string shown = description.is_array ? argument : "static_cast<int32>(" + argument + ")";
    return "::ZOQ_Print::enum_argument(" + shown + ", " + metadata + ")";
}

// The text of the argument at parameter position `position`, filled by written
// argument `written` (n or more: omitted).
std::string argument_text(const IrExpression& call, size_t position, size_t written, GenerationContext& context) {
    const CallDetails& details = *call.call;
    const size_t count = call.operands.size() - 1;
    if (written < count) return value(call.operands[written + 1], context);
    const auto& positions = details.default_argument_positions;
    const auto found = std::find(positions.begin(), positions.end(), int64_t(position));
    if (found == positions.end()) {
        if (position >= details.default_texts.size()) throw_missing_ir("default argument " + std::to_string(position));
        return details.default_texts[position];
    }
    const size_t index = size_t(found - positions.begin());
    if (index >= details.default_arguments.size()) throw_missing_ir("default argument " + std::to_string(position));
    const std::string text = value(details.default_arguments[index], context);
    const std::string wrapper = text_at(details.default_wrappers, position);
    return wrapper.empty() ? text : wrapper + "(" + text + ")";
}

struct BoundArguments {
    std::vector<std::string> texts;
    std::string parameters;
    std::string resets;
};

std::string bind(const CallDetails& details, const BoundArguments& bound, const std::string& call,
                 const GenerationContext& context) {
    if (bound.texts.empty()) return call;
    const std::string lambda = lambda_capture(context) + std::string("(") + bound.parameters +
                               ") -> decltype(auto) { " + bound.resets + "return " + call + "; }";
    std::string list;
    if (bound.texts.size() >= 2 && details.ordered_arguments) {
        for (size_t i = bound.texts.size(); i-- > 0;) list += bound.texts[i] + (i ? ", " : "");
        return "::zoq_call_reversed(::zoq_reversed_arguments{" + list + "}, " + lambda + ")";
    }
    for (size_t i = 0; i < bound.texts.size(); ++i) list += (i ? ", " : "") + bound.texts[i];
    return lambda + "(" + list + ")";
}

std::string general_call(const IrExpression& call, GenerationContext& context) {
    const CallDetails& details = *call.call;
    const bool any_out =
        std::find(details.out_parameters.begin(), details.out_parameters.end(), true) != details.out_parameters.end();
    // A call with bound arguments runs inside a lambda: a temporary receiver outlives it.
    const bool outer = context.temporaries_escape;
    context.temporaries_escape = outer || any_out || details.ordered_arguments;
    std::string callee = callee_text(call, context);
    context.temporaries_escape = outer;
    if (!details.factory_declaration.empty())
        callee = factory_text(details, callee, context);
    else if (details.handle_construction)
        callee = "zoq_make_handle<" + callee + ">";
    const size_t count = call.operands.size() - 1;
    const size_t positions = details.argument_order.empty() ? count : details.argument_order.size();
    BoundArguments bound;
    std::string text = callee + "(";
    for (size_t position = 0; position < positions; ++position) {
        const size_t written = details.argument_order.empty() ? position : size_t(details.argument_order[position]);
        std::string argument = argument_text(call, position, written, context);
        const std::string wrapper = text_at(details.argument_wrappers, written);
        if (!wrapper.empty()) argument = wrapper + "(" + argument + ")";
        if (bit(details.print_object_arguments, written))
            argument = "::ZOQ_Print::object_argument(" + argument + ")";
        else if (written < details.print_enum_arguments.size() && !details.print_enum_arguments[written].name.empty())
            argument = enum_argument(argument, details.print_enum_arguments[written], context);
        const bool ordered = details.ordered_by_position.empty()
                                 ? written < count && bit(details.ordered_by_argument, written)
                                 : bit(details.ordered_by_position, position);
        if ((ordered && details.ordered_arguments) || any_out) {
            const std::string name = "zoq_argument" + std::to_string(position);
            bound.texts.push_back(argument);
            bound.parameters += (bound.parameters.empty() ? "auto&& " : ", auto&& ") + name;
            argument = "std::forward<decltype(" + name + ")>(" + name + ")";
            if ((wrapper.empty() || wrapper == "::zoq_argument_object") && bit(details.out_parameters, position))
                bound.resets += "::zoq_reset_out(" + name + "); ";
        }
        text += argument + (position + 1 < positions ? ", " : "");
    }
    return bind(details, bound, text + ")", context);
}

// A numeric recursion's call of itself goes to its body, one script frame further; the line of the
// calling level goes back into the record after it, unless the call gives the returned value or the
// levels share one line.
std::string self_call(const IrExpression& call, const NumericRecursion& recursion, GenerationContext& context) {
    std::string text = recursion.body_name + "(";
    for (size_t i = 1; i < call.operands.size(); ++i) text += value(call.operands[i], context) + ", ";
    text += "zoq_record, zoq_function_scope_guard.remaining())";
    if (recursion.tail_calls.count(&call) || recursion.line != 0) return text;
    return "zoq_function_scope_guard.resumed(" + text + ")";
}

} // namespace

std::string cpp_member_name(const IrExpression& member) {
    return member.text == "delete" ? "delete_key" : to_cpp_identifier(member.text);
}

std::string cpp_field_name(const IrExpression& member) {
    const std::string& owner = member.member->field_class;
    return (owner.empty() ? std::string() : owner + "::") + cpp_member_name(member);
}

std::string emit_call_expression(const IrExpression& call, GenerationContext& context) {
    const CallDetails& details = *call.call;
    if (!details.fixed_call_text.empty()) return details.fixed_call_text;
    if (context.recursion && is_self_call(call, *context.recursion->function))
        return self_call(call, *context.recursion, context);
    if (details.list_construction) return list_construction(call, context);
    const IrExpression& callee = ir_operand(call, 0);
    if (call.operands.size() == 2 && callee.kind == ir_identifier &&
        std::find(numeric_types.begin(), numeric_types.end(), callee.text) != numeric_types.end())
        return "::zoq_numeric_cast<" + callee.text + ">(" + value(call.operands[1], context) + ")";
    std::string text = general_call(call, context);
    if (details.init_explicit_fields) text = "(" + text + ", this->__zoq_init_explicit_fields())";
    return text;
}

std::string emit_qualified_member_text(const IrExpression& member, GenerationContext& context) {
    if (!member.accessor_call.empty()) return member.accessor_call + "()";
    const MemberDetails& details = *member.member;
    const std::string name = !details.global_variable          ? cpp_member_name(member)
                             : details.global_cpp_name.empty() ? global_variable_cpp_name(member.text)
                                                               : details.global_cpp_name;
    const std::string qualified = member.member->explicit_qualifier || !member.member->spelling.empty()
                                      ? member.member->spelling + "::" + name
                                      : to_cpp_identifier(value(ir_operand(member, 0), context)) + "::" + name;
    return member.member->field_value ? "::zoq_field_value(" + qualified + ")" : qualified;
}

} // namespace ZOQ::Compiler
