#include "registry/object_type_dump.h"

#include "registry/global_function_declaration.h"

namespace ZOQ::Compiler {

std::string dump_object_types(const std::vector<ApiObjectType>& table) {
    std::string text;
    auto flag = [](bool on) { return on ? '1' : '0'; };
    for (const ApiObjectType& type : table) {
        text += "type " + type.name + ' ' + flag(type.reference_type) + ',' + flag(type.is_interface) + ',' +
                flag(type.value_type) + ',' + flag(type.no_value_assign) + '\n';
        for (const std::string& base : type.bases) text += "  base " + base + '\n';
        for (const ApiField& field : type.fields) text += "  field " + field.type + ' ' + field.name + '\n';
        for (const ApiFunction& method : type.methods) {
            text += "  " + format_function_declaration(method) + " \u2192 " + method.native_name;
            if (method.kind == ApiFunction::property_accessor) text += " (accessor)";
            if (method.variadic) text += " (variadic)";
            text += '\n';
        }
    }
    return text;
}

} // namespace ZOQ::Compiler
