#include "backend/expression_text.h"

#include "backend/class_operators.h"

namespace ZOQ::Compiler {
namespace {

// A value converted to a number, through the script conversion method the analysis chose when it has one.
std::string converted_text(const std::string& type, const std::string& value, const std::string& method) {
    if (method.empty()) return "::zoq_numeric_cast<" + type + ">(" + value + ")";
    return "::zoq_converted_through<" + type + ">(" + value + ", " + method + ")";
}

} // namespace

std::string value_text(const IrExpression& expression, std::string plain) {
    if (expression.string_byte) plain = "::zoq_string_byte(" + plain + ")";
    if (!expression.number_conversion.empty())
        plain = converted_text(expression.number_conversion, plain, expression.conversion_method);
    if (!expression.reference_cast_method.empty())
        plain = "::zoq_script_ref_cast(" + plain + ", [](auto& zoq_object) { return zoq_object." +
                expression.reference_cast_method + "(); })";
    if (expression.dereference) plain = "::zoq_deref(" + plain + ")";
    if (!expression.constructed_handle.empty())
        plain = "::zoq_make_handle<" + expression.constructed_handle + ">(" + plain + ")";
    if (expression.reference_slot) plain = "::zoq_reference_slot(" + plain + ")";
    if (expression.copy_slot) plain = "::zoq_reference_slot(::zoq_copy_reference_value(" + plain + "))";
    if (!expression.adopting_owner.empty()) plain = expression.adopting_owner + "(" + plain + ")";
    if (!expression.output_conversion_type.empty())
        plain = "::zoq_property_slot<" + expression.output_conversion_type + ">(" + plain +
                ", [](auto& zoq_target, auto zoq_value) { zoq_target = ::zoq_deref(zoq_value); })";
    return plain;
}

std::string operand_text(const IrExpression& expression, std::string value) {
    const std::string& conversion = expression.conversion;
    if (conversion.empty()) return value;
    if (conversion == "zoq_string_operand") return "::zoq_string_operand(" + value + ")";
    if (!expression.conversion_method.empty())
        return converted_text(expression.conversion_type.empty() ? conversion_operator_type(conversion)
                                                                 : expression.conversion_type,
                              value, expression.conversion_method);
    std::string call = "(" + value + ")" + (expression.conversion_through_handle ? "->" : ".") + "operator " +
                       conversion_operator_type(conversion) + "()";
    if (expression.conversion_type.empty()) return call;
    return "static_cast<" + expression.conversion_type + ">(" + call + ")";
}

} // namespace ZOQ::Compiler
