#include "backend/expression_emitter.h"

#include <cctype>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <utility>
#include <vector>

#include "backend/binary_emitter.h"
#include "backend/call_emitter.h"
#include "backend/expression_text.h"
#include "backend/generation_context.h"
#include "backend/hex_float_literal.h"
#include "backend/lambda_emitter.h"
#include "backend/missing_ir.h"
#include "backend/property_emitter.h"
#include "backend/string_literal_text.h"
#include "frontend/cpp_identifier.h"
#include "frontend/operator_table.h"
#include "semantic/real_literal.h"

namespace ZOQ::Compiler {
namespace {

constexpr uint32_t max_expression_depth = 2048;

std::string emit_number(const IrExpression& number) {
    if (number.number->unsigned_suffix) return number.text + "u";
    // uint64 is unsigned long on Linux: a bare ULL literal would weigh as another type in overloads.
    if (number.number->long_unsigned_suffix) return "uint64(" + number.text + "ULL)";
    double value = 0;
    bool float_suffix = false;
    if (!parse_real_literal(number.text, value, float_suffix)) return number.text;
    if (float_suffix) value = static_cast<float>(value);
    if (std::isinf(value))
        return float_suffix ? "std::numeric_limits<float>::infinity()" : "std::numeric_limits<double>::infinity()";
    return hex_float_literal(value) + (float_suffix ? "f" : "");
}

std::string emit_unary(const IrExpression& expression, GenerationContext& context) {
    const IrExpression& operand = ir_operand(expression, 0);
    const std::string& op = expression.text;
    if (op == "@") {
        std::string value = emit_value_text(operand, context);
        static const std::string field_value = "::zoq_field_value(";
        if (operand.kind == ir_identifier && value.starts_with(field_value) && value.ends_with(")"))
            value = value.substr(field_value.size(), value.size() - field_value.size() - 1);
        return "zoq_handle_of(" + value + ")";
    }
    if ((op == "++" || op == "--") && operand.kind == ir_member_access)
        return emit_property_increment(operand, op, true, context);
    if (op == "~" && !expression.type_text.empty())
        return "::zoq_bit_not(static_cast<" + expression.type_text + ">(" + emit_value_text(operand, context) + "))";
    if (op == "~") return "::zoq_bit_not(" + emit_value_text(operand, context) + ")";
    if (op == "-" && !expression.type_text.empty()) {
        const std::string negated =
            "(-static_cast<" + expression.type_text + ">(" + emit_value_text(operand, context) + "))";
        // A narrow operand keeps its type: the negation wraps, -int8(-128) is -128 and -uint8(1) is 255.
        const std::string& type = expression.type.name;
        const bool narrow = type == "int8" || type == "int16" || type == "uint8" || type == "uint16";
        return narrow ? "static_cast<" + type + ">" + negated : negated;
    }
    const std::string value = emit_value_text(operand, context);
    // "- -x" is no decrement.
    const bool joined = (op == "-" || op == "+") && value.starts_with(op);
    return op + (joined ? " " : "") + value;
}

std::string emit_index(const IrExpression& expression, GenerationContext& context) {
    const IrExpression& object = ir_operand(expression, 0);
    // A const opIndex chosen beside non-const overloads is reached through a const view.
    const std::string receiver = object.const_receiver ? "::zoq_const_receiver(" : "zoq_deref(";
    // The opIndex the analysis chose among overloads is called through its member pointer.
    const std::string& pointer = expression.index->method_pointer;
    if ((expression.operands.size() != 2 || !pointer.empty()) && !expression.index->indexed_property) {
        std::string text =
            receiver + emit_object_text(object, context) + (pointer.empty() ? ").opIndex(" : ").*" + pointer + ")(");
        if (!pointer.empty()) text = "(" + text;
        for (size_t i = 1; i < expression.operands.size(); ++i)
            text += (i > 1 ? ", " : "") + emit_value_text(expression.operands[i], context);
        return text + ")";
    }
    const IrExpression& index = ir_operand(expression, 1);
    if (!expression.accessor_call.empty()) {
        std::string value = emit_value_text(index, context);
        return expression.accessor_call + "(" + emit_decay_copy(value, expression.index->index_type) + ")";
    }
    if (expression.index->indexed_property) return emit_indexed_property(expression, context);
    if (object.kind == ir_member_access && !object.member->is_scope_access)
        return emit_member_index(expression, context);
    const bool string_index = object.type.name == "string" && !object.type.is_handle && !object.type.is_array;
    if (string_index)
        return (expression.string_byte_slot ? "::zoq_string_byte_slot(zoq_deref(" : "::zoq_string_element(zoq_deref(") +
               emit_object_text(object, context) + "), " + emit_value_text(index, context) + ")";
    // A const dictionary is read without adding the key.
    const bool read_only = object.type.name == "dictionary" && object.type.is_const && !object.type.is_array;
    const std::string target = receiver + emit_object_text(object, context) + ")";
    return (read_only ? "std::as_const(" + target + ")" : target) + "[" + emit_value_text(index, context) + "]";
}

// The items of one list text.
std::string list_text(const std::vector<std::string>& items, size_t begin, size_t end) {
    std::string text = "zoq_var_list{::zoq_list_items{}";
    for (size_t at = begin; at < end; ++at) text += ", " + items[at];
    return text + "}";
}

// A list of more items than one run holds nests them in runs (and runs in runs), so that the
// C++ types stay small however long the list is.
constexpr size_t list_run_length = 64;

std::string nested_list_text(std::vector<std::string> items) {
    while (items.size() > list_run_length) {
        std::vector<std::string> runs;
        for (size_t at = 0; at < items.size(); at += list_run_length)
            runs.push_back("::zoq_list_run{" + list_text(items, at, std::min(items.size(), at + list_run_length)) +
                           "}");
        items = std::move(runs);
    }
    return list_text(items, 0, items.size());
}

std::string emit_list(const IrExpression& list, GenerationContext& context) {
    std::vector<std::string> items;
    for (const IrExpression& element : list.operands) {
        std::string value = emit_operand_text(element, context);
        const bool built = element.kind == ir_call && element.call->handle_construction;
        if ((list.list->list_handles && (element.kind == ir_identifier || element.kind == ir_member_access ||
                                         element.kind == ir_index || element.kind == ir_conditional)) ||
            (list.list->list_copies && built))
            value = "zoq_list_element(" + value + ")";
        else if (list.list->list_copies)
            value = "::zoq_list_copy(" + value + ")";
        items.push_back(std::move(value));
    }
    return nested_list_text(std::move(items));
}

// A branch of an unsigned type in a conditional whose type is signed, where C++ would make the
// result unsigned.
bool takes_signed_result(const IrExpression& branch, const IRTypeRef& result) {
    const IRTypeRef& type = branch.type;
    if (type.is_handle || type.is_array || result.is_handle || result.is_array) return false;
    return (result.name == "int" && (type.name == "uint" || type.name == "uint32")) ||
           (result.name == "int64" && type.name == "uint64");
}

// A branch that names an untyped lambda parameter (an rvalue reference) is
// parenthesized, so that it gives an lvalue reference.
std::string emit_conditional(const IrExpression& expression, GenerationContext& context) {
    // In a numeric recursion, branches of the conditional's own number type need no lambdas, which
    // would take the body's variables by reference and keep a call of itself from becoming a loop.
    const auto same_number = [&](const IRTypeRef& type) {
        return !type.is_handle && !type.is_array && type.reference == 0 && type.name == expression.type.name;
    };
    if (context.recursion && !expression.conditional->parenthesized_branches && same_number(expression.type) &&
        same_number(ir_operand(expression, 1).type) && same_number(ir_operand(expression, 2).type))
        return "(" + emit_value_text(ir_operand(expression, 0), context) + " ? " +
               emit_value_text(ir_operand(expression, 1), context) + " : " +
               emit_value_text(ir_operand(expression, 2), context) + ")";
    auto branch = [&](size_t position) {
        const IrExpression& value = ir_operand(expression, position);
        const bool parenthesized = expression.conditional->parenthesized_branches ||
                                   (context.forwarded_parameters && value.kind == ir_identifier);
        std::string text = (parenthesized ? "(" : "") + operand_text(value, emit_escaping_value_text(value, context)) +
                           (parenthesized ? ")" : "");
        if (takes_signed_result(value, expression.type))
            text = "static_cast<" + expression.type.name + ">(" + text + ")";
        return lambda_capture(context) + std::string("() -> decltype(auto) { return ") + text + "; }";
    };
    const std::string chosen = "zoq_conditional(" + emit_value_text(ir_operand(expression, 0), context) + ", " +
                               branch(1) + ", " + branch(2) + ")";
    if (!expression.conditional->copied) return chosen;
    if (expression.conditional->new_copy) return "::zoq_copy_reference_value(" + chosen + ")";
    // The copy lives to the end of the full expression, which may keep a reference into it.
    context.kept_temporaries = true;
    return "::zoq_keep_temporary(" + std::string(lambda_capture(context)) + "() { return ::zoq_copy_reference_value(" +
           chosen + "); })";
}

// The call with the source position the run time records under stack
// profiling, after the detached operand it evaluates first.
std::string emit_call(const IrExpression& call, GenerationContext& context) {
    const CallDetails& details = *call.call;
    const bool recorded = context.stack_profile && details.call_line > 0;
    // What the call returns from inside the recording lambda must not be a temporary of that lambda.
    const bool outer = std::exchange(context.temporaries_escape, context.temporaries_escape || recorded);
    std::string text = emit_call_expression(call, context);
    context.temporaries_escape = outer;
    if (recorded)
        text = "::ZOQ_NativeExecution::at_system_call(" + std::to_string(details.call_line) + ", " +
               std::to_string(details.call_column) + ", " + lambda_capture(context) + "() -> decltype(auto) { return " +
               text + "; })";
    if (details.discarded_operands.empty()) return text;
    return "(" + emit_value_text(details.discarded_operands.front(), context) + ", " + text + ")";
}

std::string emit_binary(const IrExpression& expression, GenerationContext& context) {
    const std::string text = emit_binary_expression(expression, context);
    const BinaryDetails& details = *expression.binary;
    if (!context.stack_profile || details.operator_line <= 0 || !is_comparison_operator(details.operator_token))
        return text;
    return "::ZOQ_NativeExecution::at_system_call(" + std::to_string(details.operator_line) + ", " +
           std::to_string(details.operator_column) + ", " + lambda_capture(context) + "() -> bool { return " + text +
           "; })";
}

} // namespace

[[noreturn]] void fail_unsupported_expression(const IrExpression& expression) {
    throw_missing_ir("expression kind " + std::to_string(int32_t(expression.kind)));
}

std::string emit_identifier(const IrExpression& identifier) {
    std::string text;
    if (!identifier.accessor_call.empty())
        text = identifier.accessor_call + "()";
    else if (!identifier.identifier->spelling.empty())
        text = identifier.identifier->spelling;
    else if (identifier.text == "current_form")
        text = "get_current_form()";
    else
        text = to_cpp_identifier(identifier.text);
    // A name is qualified; a resolved form that is an expression ("[](auto&&...) ...") stays as it is.
    const bool name = !text.empty() && (std::isalpha(static_cast<unsigned char>(text[0])) || text[0] == '_');
    if (identifier.identifier->global_scope && name) text = "::" + text;
    return text;
}

std::string emit_expression(const IrExpression& expression, GenerationContext& context) {
    switch (expression.kind) {
    case ir_number:
        return emit_number(expression);
    case ir_string:
        return emit_string_literal(expression, context);
    case ir_identifier:
        if (!expression.property_slot_type.empty()) return emit_property_slot(expression, context);
        return emit_identifier(expression);
    case ir_member_access:
        if (!expression.property_slot_type.empty()) return emit_property_slot(expression, context);
        if (expression.member->is_scope_access) return emit_qualified_member_text(expression, context);
        return emit_member_access(expression, context);
    case ir_call:
        return emit_call(expression, context);
    case ir_unary:
        return emit_unary(expression, context);
    case ir_binary:
        return emit_binary(expression, context);
    case ir_index:
        if (!expression.property_slot_type.empty()) return emit_property_slot(expression, context);
        return emit_index(expression, context);
    case ir_array_literal:
        return emit_list(expression, context);
    case ir_conditional:
        return emit_conditional(expression, context);
    case ir_cast:
        return "zoq_cast<" + expression.type_text + ">(" + emit_value_text(ir_operand(expression, 0), context) + ")";
    case ir_postfix:
        if (expression.enum_step)
            return "::zoq_enum_step(" + emit_value_text(expression.operands[0], context) + ", " +
                   (expression.text == "++" ? "1" : "-1") + ")";
        if (ir_operand(expression, 0).kind == ir_member_access)
            return emit_property_increment(expression.operands[0], expression.text, false, context);
        return "(" + emit_value_text(expression.operands[0], context) + expression.text + ")";
    case ir_lambda:
        return emit_lambda(expression, context);
    case ir_list_default:
        return "::zoq_list_default{}";
    case ir_void:
        return expression.type_text.empty() ? "{}" : "::zoq_default_ref<" + expression.type_text + ">()";
    default:
        fail_unsupported_expression(expression);
    }
}

namespace {

// Chains at least this long are written in parts of `chain_part` operators,
// each held in a variable, so that their C++ nesting does not grow with them.
constexpr size_t long_chain = 256, chain_part = 64;

// The chain below `expression` from the top, when it is long.
std::vector<const IrExpression*> long_chain_of(const IrExpression& expression, const GenerationContext& context) {
    auto next = [&](const IrExpression* node) {
        const IrExpression* left = chain_continuation(*node);
        return left == context.written_operand ? nullptr : left;
    };
    size_t length = 1;
    for (const IrExpression* node = next(&expression); node && length < long_chain; node = next(node)) ++length;
    std::vector<const IrExpression*> chain;
    if (length < long_chain) return chain;
    for (const IrExpression* node = &expression; node; node = next(node)) chain.push_back(node);
    return chain;
}

// "[&] { auto zoq_part_0 = a + b + ...; auto zoq_part_1 = zoq_part_0 + ...; return ...; }()": the operators
// apply from the innermost (leftmost) one, each on the text written before it.
std::string emit_long_chain(const std::vector<const IrExpression*>& chain, GenerationContext& context) {
    const IrExpression* saved = context.written_operand;
    std::string saved_text = std::move(context.written_operand_text);
    std::string parts, text = emit_value_text(chain.back()->operands[0], context);
    const IrExpression* written = &chain.back()->operands[0];
    for (size_t at = chain.size(), count = 0; at-- > 0; ++count) {
        if (count > 0 && count % chain_part == 0) {
            const std::string name = "zoq_part_" + std::to_string(count / chain_part - 1);
            parts += "auto " + name + " = " + text + "; ";
            text = name;
        }
        context.written_operand = written;
        context.written_operand_text = std::move(text);
        text = emit_value_text(*chain[at], context);
        written = chain[at];
    }
    context.written_operand = saved;
    context.written_operand_text = std::move(saved_text);
    return std::string(lambda_capture(context)) + " { " + parts + "return " + text + "; }()";
}

} // namespace

std::string emit_value_text(const IrExpression& expression, GenerationContext& context) {
    if (&expression == context.written_operand) return context.written_operand_text;
    if (const std::vector<const IrExpression*> chain = long_chain_of(expression, context); !chain.empty())
        return emit_long_chain(chain, context);
    // Deeper text is refused by the C++ compiler's bracket limit; stopping here
    // also keeps a million-term expression from being written at all.
    if (context.expression_depth >= max_expression_depth)
        throw ExpressionDepthError("expression nesting exceeds the C++ compiler's limit of " +
                                   std::to_string(max_expression_depth) + " levels");
    ++context.expression_depth;
    struct Leave {
        uint32_t& depth;
        ~Leave() { --depth; }
    } leave{context.expression_depth};
    std::string text = emit_expression(expression, context);
    if (expression.held_value)
        text = "::zoq_held_value(" + std::string(lambda_capture(context)) + "() { return " + text + "; })";
    return value_text(expression, std::move(text));
}

namespace {

// Whether the C++ of an expression can be a temporary: a call's result, a get accessor's, a
// conversion's, a conditional's. Variables, fields and elements are not.
bool may_be_temporary(const IrExpression& expression) {
    switch (expression.kind) {
    case ir_number:
    case ir_string:
        return false;
    case ir_identifier:
    case ir_index:
        return !expression.accessor_call.empty();
    case ir_member_access:
        return !expression.member->field;
    default:
        return true;
    }
}

} // namespace

std::string emit_object_text(const IrExpression& object, GenerationContext& context) {
    std::string text = emit_value_text(object, context);
    if (!context.temporaries_escape || !may_be_temporary(object)) return text;
    context.kept_temporaries = true;
    return "::zoq_keep_temporary(" + std::string(lambda_capture(context)) + "() -> decltype(auto) { return " + text +
           "; })";
}

std::string emit_escaping_value_text(const IrExpression& expression, GenerationContext& context) {
    const bool outer = std::exchange(context.temporaries_escape, true);
    std::string text = emit_value_text(expression, context);
    context.temporaries_escape = outer;
    return text;
}

std::string emit_operand_text(const IrExpression& expression, GenerationContext& context) {
    return operand_text(expression, emit_value_text(expression, context));
}

} // namespace ZOQ::Compiler
