#include "registry/global_function_declaration.h"

#include <vector>

namespace ZOQ::Compiler {
namespace {

std::string_view trim(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return text;
}

// Letters, digits and underscores, not starting with a digit; "::" may join
// such words in a function name.
bool is_name(std::string_view text, bool scoped) {
    if (text.empty() || (text[0] >= '0' && text[0] <= '9')) return false;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        bool word = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
        if (scoped && text.compare(i, 2, "::") == 0 && i > 0 && i + 2 < text.size()) {
            ++i;
            continue;
        }
        if (!word) return false;
    }
    return true;
}

// Splits at commas outside parentheses, brackets and quotes; nothing when
// they do not balance.
std::optional<std::vector<std::string_view>> split_parameters(std::string_view text) {
    std::vector<std::string_view> parts;
    int depth = 0;
    char quote = 0;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (quote) {
            if (c == '\\')
                ++i;
            else if (c == quote)
                quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '(' || c == '[') {
            ++depth;
        } else if (c == ')' || c == ']') {
            if (--depth < 0) return std::nullopt;
        } else if (c == ',' && depth == 0) {
            parts.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    if (depth != 0 || quote) return std::nullopt;
    parts.push_back(text.substr(start));
    return parts;
}

// "type name" with an optional " = default"; the name is the last word
// before the default.
std::optional<ApiParameter> parse_parameter(std::string_view text) {
    ApiParameter parameter;
    if (size_t equals = text.find(" = "); equals != std::string_view::npos) {
        parameter.has_default = true;
        parameter.default_value = trim(text.substr(equals + 3));
        text = text.substr(0, equals);
        if (parameter.default_value.empty()) return std::nullopt;
    }
    text = trim(text);
    size_t space = text.rfind(' ');
    if (space == std::string_view::npos) return std::nullopt;
    parameter.type = trim(text.substr(0, space));
    parameter.name = text.substr(space + 1);
    if (parameter.type.empty() || !is_name(parameter.name, false)) return std::nullopt;
    return parameter;
}

} // namespace

std::optional<ApiParameter> parse_parameter_declaration(std::string_view parameter) {
    return parse_parameter(parameter);
}

std::optional<ApiFunction> parse_function_declaration(std::string_view declaration) {
    declaration = trim(declaration);
    size_t open = declaration.find('(');
    if (open == std::string_view::npos || declaration.back() != ')') return std::nullopt;
    std::string_view head = trim(declaration.substr(0, open));
    size_t space = head.rfind(' ');
    if (space == std::string_view::npos) return std::nullopt;
    ApiFunction row;
    row.return_type = trim(head.substr(0, space));
    row.name = head.substr(space + 1);
    std::string_view inside = declaration.substr(open + 1, declaration.size() - open - 2);
    std::string_view name = row.name;
    if (name.starts_with('~')) name.remove_prefix(1);
    if (row.return_type.empty() || !is_name(name, true)) return std::nullopt;
    if (trim(inside).empty()) return row;
    auto parts = split_parameters(inside);
    if (!parts) return std::nullopt;
    for (std::string_view part : *parts) {
        auto parameter = parse_parameter(part);
        if (!parameter) return std::nullopt;
        row.parameters.push_back(std::move(*parameter));
    }
    return row;
}

std::string format_function_declaration(const ApiFunction& row) {
    std::string text = row.return_type + " " + row.name + "(";
    for (size_t i = 0; i < row.parameters.size(); ++i) {
        const ApiParameter& parameter = row.parameters[i];
        if (i > 0) text += ", ";
        text += parameter.type + " " + parameter.name;
        if (parameter.has_default) text += " = " + parameter.default_value;
    }
    return text + ")";
}

} // namespace ZOQ::Compiler
