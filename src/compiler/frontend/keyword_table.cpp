#include "frontend/keyword_table.h"

#include <string>
#include <unordered_map>

namespace ZOQ::Compiler {
namespace {

using Table = std::unordered_map<std::string_view, TokenKind>;

const Table& keyword_table() {
    static const Table table = [] {
        using K = TokenKind;
        return Table{
            {"scriptcpp", K::kw_scriptcpp},
            {"class", K::kw_class},
            {"enum", K::kw_enum},
            {"namespace", K::kw_namespace},
            {"interface", K::kw_interface},
            {"funcdef", K::kw_funcdef},
            {"typedef", K::kw_typedef},
            {"void", K::kw_void},
            {"int", K::kw_int},
            {"float", K::kw_float},
            {"double", K::kw_double},
            {"bool", K::kw_bool},
            {"string", K::kw_string},
            {"any", K::kw_any},
            {"if", K::kw_if},
            {"else", K::kw_else},
            {"while", K::kw_while},
            {"for", K::kw_for},
            {"do", K::kw_do},
            {"return", K::kw_return},
            {"break", K::kw_break},
            {"continue", K::kw_continue},
            {"switch", K::kw_switch},
            {"case", K::kw_case},
            {"default", K::kw_default},
            {"try", K::kw_try},
            {"catch", K::kw_catch},
            {"true", K::kw_true},
            {"false", K::kw_false},
            {"null", K::kw_null},
            {"const", K::kw_const},
            {"auto", K::kw_auto},
            {"is", K::kw_is},
            {"not", K::bang},
            {"mixin", K::kw_mixin},
            {"and", K::and_and},
            {"or", K::or_or},
            {"xor", K::caret_caret},
            {"private", K::kw_private},
            {"protected", K::kw_protected},
        };
    }();
    return table;
}

} // namespace

TokenKind keyword_kind(std::string_view word) {
    auto found = keyword_table().find(word);
    return found == keyword_table().end() ? TokenKind::identifier : found->second;
}

} // namespace ZOQ::Compiler
