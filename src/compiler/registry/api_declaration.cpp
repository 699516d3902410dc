#include "registry/api_declaration.h"

#include <algorithm>
#include <array>

namespace ZOQ::Compiler {

namespace {

bool is_identifier(std::string_view text) {
    auto word_byte = [](char c) {
        return c == '_' || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    };
    return !text.empty() && !(text[0] >= '0' && text[0] <= '9') && std::all_of(text.begin(), text.end(), word_byte);
}

bool is_reserved_parameter_word(std::string_view text) {
    constexpr std::array<std::string_view, 7> words = {"in", "out", "inout", "const", "&in", "&out", "&inout"};
    return std::find(words.begin(), words.end(), text) != words.end();
}

// Splits at the commas that lie outside "(...)" and "<...>".
std::vector<std::string_view> split_top_level(std::string_view text) {
    std::vector<std::string_view> pieces;
    int depth = 0;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '(' || c == '<')
            ++depth;
        else if ((c == ')' || c == '>') && depth > 0)
            --depth;
        else if (c == ',' && depth == 0) {
            pieces.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    pieces.push_back(text.substr(start));
    return pieces;
}

ApiParameter parse_parameter(std::string_view piece) {
    ApiParameter parameter;
    size_t equals = piece.find('=');
    if (equals != std::string_view::npos) {
        parameter.has_default = true;
        parameter.default_value = trim_blanks(piece.substr(equals + 1));
        piece = piece.substr(0, equals);
    }
    split_parameter(piece, parameter.type, parameter.name);
    return parameter;
}

} // namespace

std::string_view trim_blanks(std::string_view text) {
    size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

void split_parameter(std::string_view text, std::string& type, std::string& name) {
    text = trim_blanks(text);
    size_t separator = text.find_last_of(" \t&@");
    if (separator != std::string_view::npos) {
        std::string_view candidate = text.substr(separator + 1);
        std::string_view before = trim_blanks(text.substr(0, separator + 1));
        if (is_identifier(candidate) && !is_reserved_parameter_word(candidate) && !before.empty() &&
            before != "const") {
            type = before;
            name = candidate;
            return;
        }
    }
    type = text;
    name.clear();
}

void parse_api_declaration(ApiDeclaration& declaration, std::string_view text) {
    declaration = ApiDeclaration();
    size_t open = text.find('(');
    size_t close = text.rfind(')');
    if (open == std::string_view::npos || close == std::string_view::npos || close < open) return;
    split_parameter(text.substr(0, open), declaration.return_type, declaration.name);
    if (declaration.name.empty()) return;
    std::string tail = " " + std::string(text.substr(close + 1)) + " ";
    declaration.is_const = tail.find(" const ") != std::string::npos;
    declaration.is_property = tail.find(" property ") != std::string::npos;
    std::vector<std::string_view> pieces = split_top_level(text.substr(open + 1, close - open - 1));
    // A blank piece before a comma is a parameter of empty type; a blank last piece is none.
    if (trim_blanks(pieces.back()).empty()) pieces.pop_back();
    for (std::string_view piece : pieces) {
        ApiParameter parameter = parse_parameter(piece);
        if (trim_blanks(parameter.type) != "void") declaration.parameters.push_back(std::move(parameter));
    }
    declaration.valid = true;
}

std::string canonical_api_declaration(std::string_view text, bool anonymous) {
    ApiDeclaration declaration;
    parse_api_declaration(declaration, text);
    if (!declaration.valid) return std::string(text);
    std::string key =
        std::string(trim_blanks(declaration.return_type)) + " " + (anonymous ? "f" : declaration.name) + "(";
    for (size_t i = 0; i < declaration.parameters.size(); ++i) {
        if (i) key += ",";
        key += trim_blanks(declaration.parameters[i].type);
    }
    key += ")";
    if (declaration.is_const) key += " const";
    if (declaration.is_property) key += " property";
    return key;
}

bool strip_suffix(std::string& text, std::string_view suffix) {
    if (!text.ends_with(suffix)) return false;
    text = trim_blanks(std::string_view(text).substr(0, text.size() - suffix.size()));
    return true;
}

std::string normalize_api_type(std::string_view text) {
    text = trim_blanks(text);
    if (text.starts_with("array<") && text.ends_with(">"))
        return normalize_api_type(text.substr(6, text.size() - 7)) + "[]";
    if (text.ends_with("[]")) return normalize_api_type(text.substr(0, text.size() - 2)) + "[]";
    if (text == "int32") return "int";
    if (text == "uint32") return "uint";
    return std::string(text);
}

} // namespace ZOQ::Compiler
