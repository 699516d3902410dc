#include "registry/enum_directives.h"

#include "registry/bridge_tables.h"

#include <charconv>
#include <set>

namespace ZOQ::Compiler {

namespace {

std::vector<ApiEnum> build_directive_enum_list() {
    std::vector<ApiEnum> list = *api_enums();
    std::set<std::string> names;
    for (const ApiEnum& row : list) names.insert(row.name);
    const ApiEnum fallbacks[] = {
        {"mail_priority",
         {{"MAIL_PRIORITY_HIGHEST", 1},
          {"MAIL_PRIORITY_HIGH", 2},
          {"MAIL_PRIORITY_NORMAL", 3},
          {"MAIL_PRIORITY_LOW", 4},
          {"MAIL_PRIORITY_LOWEST", 5}}},
        {"string_base64_options",
         {{"STRING_BASE64_DEFAULT", 0},
          {"STRING_BASE64_URL", 1},
          {"STRING_BASE64_PADLESS", 2},
          {"STRING_BASE64_URL_PADLESS", 3}}},
    };
    for (const ApiEnum& fallback : fallbacks)
        if (names.insert(fallback.name).second) list.push_back(fallback);
    return list;
}

void append_decimal(std::string& text, int64_t value) {
    char digits[24];
    auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    text.append(digits, end);
}

} // namespace

const std::vector<ApiEnum>& directive_enum_list() {
    static const std::vector<ApiEnum> list = build_directive_enum_list();
    return list;
}

std::string enum_directive_lines(const std::vector<ApiEnum>& rows) {
    std::string text;
    for (const ApiEnum& row : rows) {
        if (row.name.empty()) continue;
        text += "//@zoq-enum " + row.name + " ";
        for (size_t i = 0; i < row.values.size(); ++i) {
            if (i > 0) text += ',';
            text += row.values[i].name + "=";
            append_decimal(text, row.values[i].value);
        }
        text += '\n';
    }
    return text;
}

std::string emit_enum_directives() { return enum_directive_lines(directive_enum_list()) + bridge_directive_text(); }

} // namespace ZOQ::Compiler
