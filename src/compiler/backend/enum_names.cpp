#include "backend/enum_names.h"

#include "backend/string_literal_text.h"
#include "frontend/cpp_identifier.h"

namespace ZOQ::Compiler {

void emit_enum_names(std::string& out, const TypeDeclaration& type, const std::string& cpp_prefix,
                     GenerationContext& context) {
    if (type.kind != type_enum) return;
    const std::string name = "::" + cpp_prefix + type_cpp_name(type);
    out += "template <> struct zoq_enum_names<" + name + "> {\n";
    out += "    static constexpr bool available = true;\n";
    out += "    static void print(std::ostream& output, " + name + " value) {\n";
    out += "        ZOQ_Print::enumeration(output, value, " + emit_identifier_text(type.name, context) + ", {";
    for (size_t i = 0; i < type.values.size(); ++i)
        out += std::string(i ? ", " : "") + "{" + emit_identifier_text(type.values[i].name, context) +
               ", static_cast<int64>(" + name + "::" + to_cpp_identifier(type.values[i].name) + ")}";
    out += "});\n    }\n};\n";
}

} // namespace ZOQ::Compiler
