#include "registry/global_function_dump.h"

#include "registry/global_function_declaration.h"

namespace ZOQ::Compiler {

std::string dump_global_functions(const std::vector<ApiFunction>& table) {
    std::string text;
    for (size_t i = 0; i < table.size(); ++i) {
        const ApiFunction& row = table[i];
        text += std::to_string(i) + " " + format_function_declaration(row) + " -> " + row.native_name;
        if (row.kind == ApiFunction::property_accessor) text += " property";
        if (row.variadic) text += " variadic";
        text += '\n';
    }
    return text;
}

} // namespace ZOQ::Compiler
