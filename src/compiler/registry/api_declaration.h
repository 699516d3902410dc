#pragma once

#include "registry/api_rows.h"

#include <string>
#include <string_view>
#include <vector>

namespace ZOQ::Compiler {

// Helpers that read the API's own declaration notation
// ("bool set_title(const string&in title) const property").

// A parsed function declaration.
struct ApiDeclaration {
    bool valid = false;
    std::string return_type;
    std::string name;
    std::vector<ApiParameter> parameters;
    bool is_const = false;
    bool is_property = false;
};

std::string_view trim_blanks(std::string_view text);

// Splits "const string&in title" into "const string&in" and "title"; the
// name stays empty when the text ends in no usable name ("int&in").
void split_parameter(std::string_view text, std::string& type, std::string& name);

void parse_api_declaration(ApiDeclaration& declaration, std::string_view text);

// The declaration as a key: return type, name ("f" when anonymous) and the
// parameter types, without names, defaults or spacing; a text that does not
// parse comes back unchanged.
std::string canonical_api_declaration(std::string_view text, bool anonymous);

// Removes `suffix` and trims the rest when the text ends with it.
bool strip_suffix(std::string& text, std::string_view suffix);

// "array<int32>" and "int32 []" both give "int[]".
std::string normalize_api_type(std::string_view text);

} // namespace ZOQ::Compiler
