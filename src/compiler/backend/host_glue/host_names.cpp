/*
 * Turns script names and types into the spellings the glue writes, by plain text operations on
 * namespace paths and type strings. Declarations pass their return type through the reference
 * stripping, which like the output-parameter test first trims spaces, so both can match a
 * direction at the very end of the text.
 */
#include "backend/host_glue/host_names.h"

#include "frontend/cpp_identifier.h"
#include "registry/module_namespaces.h"

namespace ZOQ::Compiler {

std::string cpp_namespace_prefix(const std::string& path) {
    std::string prefix = "::";
    // The last component ends at path.size(), which puts start two past it and stops the loop; an
    // empty path leaves just "::".
    for (size_t start = 0; !path.empty() && start <= path.size();) {
        const size_t end = std::min(path.find("::", start), path.size());
        prefix += mangle_namespace(to_cpp_identifier(path.substr(start, end - start))) + "::";
        start = end + 2;
    }
    return prefix;
}

std::string host_declaration_text(const IrFunction& function, const std::string& path, bool qualified,
                                  bool parameter_names, bool default_values) {
    std::string text = strip_reference_direction(function.return_type_text) + " ";
    if (qualified && !path.empty()) text += path + "::";
    text += function.name + "(";
    for (size_t index = 0; index < function.parameters.size(); ++index) {
        const LoweredParameter& parameter = function.parameters[index];
        if (index > 0) text += ", ";
        text += parameter.declared_type;
        if (parameter_names && !parameter.name.empty()) text += " " + parameter.name;
        if (default_values && !parameter.default_text.empty()) text += " = " + parameter.default_text;
    }
    return text + ")";
}

std::string trimmed_text(std::string& text) {
    std::string result = std::move(text);
    text.clear();
    while (!result.empty() && result.back() == ' ') result.pop_back();
    // For text of spaces alone find_first_not_of gives npos, which min turns into 0. Tabs are not
    // trimmed.
    result.erase(0, std::min(result.find_first_not_of(' '), result.size()));
    return result;
}

std::string output_parameter_base(std::string& type) {
    type = trimmed_text(type);
    std::string base;
    if (type.size() > 6 && type.ends_with("&inout"))
        base = type.substr(0, type.size() - 6);
    else if (type.size() >= 5 && type.ends_with("&out"))
        base = type.substr(0, type.size() - 4);
    return trimmed_text(base);
}

std::string strip_reference_direction(std::string type) {
    type = trimmed_text(type);
    for (const char* direction : {"&inout", "&out", "&in"}) {
        if (!type.ends_with(direction)) continue;
        // The + 1 keeps the ampersand: "int &in" has 7 characters and is cut to 5, "int &".
        type.resize(type.size() - std::string(direction).size() + 1);
        break;
    }
    return type;
}

} // namespace ZOQ::Compiler
