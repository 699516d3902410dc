#include "backend/type_emitter.h"

#include "backend/expression_emitter.h"
#include "frontend/cpp_identifier.h"

namespace ZOQ::Compiler {
namespace {

std::string enumerator_line(const EnumValue& value, GenerationContext& context) {
    std::string line = "    " + to_cpp_identifier(value.name);
    if (value.has_constant)
        line += " = static_cast<int32>(" + std::to_string(value.constant) + "LL)";
    else if (value.has_expression)
        line += " = static_cast<int32>(" + emit_value_text(value.expression, context) + ")";
    return line;
}

std::string enum_declaration(const TypeDeclaration& declaration, GenerationContext& context) {
    const std::string name = type_cpp_name(declaration);
    const std::string values = name + "_zoq_values";
    const bool named = !declaration.name.empty();
    std::string text = named ? "struct " + values + " {\nenum zoq_enum_type : int32 {\n" : "enum : int32 {\n";
    for (size_t i = 0; i < declaration.values.size(); ++i)
        text += enumerator_line(declaration.values[i], context) + (i + 1 < declaration.values.size() ? ",\n" : "\n");
    return text + (named ? "};\n};\nusing " + name + " = " + values + "::zoq_enum_type;" : "};");
}

} // namespace

std::string emit_type_declaration(const TypeDeclaration& declaration, GenerationContext& context) {
    switch (declaration.kind) {
    case type_enum:
        return enum_declaration(declaration, context);
    case type_typedef:
        return "using " + type_cpp_name(declaration) + " = " + declaration.type_text + ";";
    case type_funcdef: {
        std::string parameters;
        for (const std::string& type : declaration.parameter_types)
            parameters += (parameters.empty() ? "" : ", ") + type;
        return "using " + type_cpp_name(declaration) + " = std::function<" + declaration.type_text + "(" + parameters +
               ")>;";
    }
    default:
        return {};
    }
}

} // namespace ZOQ::Compiler
