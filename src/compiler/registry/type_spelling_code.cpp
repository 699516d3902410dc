#include "registry/type_spelling_code.h"

#include <string>

namespace ZOQ::Compiler {

namespace {

std::string normalize_spelling(std::string_view spelling) {
    std::string text;
    for (char c : spelling) {
        if (c == ' ' || (c >= '\t' && c <= '\r')) continue;
        text += (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
    }
    return text;
}

} // namespace

PrimitiveTypeCode classify_type_spelling(std::string_view spelling) {
    std::string text = normalize_spelling(spelling);
    auto has = [&](std::string_view word) { return text.find(word) != std::string::npos; };
    if (has("string")) return type_code_string;
    if (text == "void") return type_code_void;
    if (has("bool")) return type_code_bool;
    if (has("uint64")) return type_code_uint64;
    if (has("int64")) return type_code_int64;
    if (has("uint32") || text == "uint") return type_code_uint32;
    if (has("int32") || text == "int") return type_code_int32;
    if (has("uint16")) return type_code_uint16;
    if (has("int16")) return type_code_int16;
    if (has("uint8")) return type_code_uint8;
    if (has("int8")) return type_code_int8;
    if (has("double")) return type_code_double;
    if (has("float")) return type_code_float;
    if (has("size_t") || has("uintptr")) return type_code_size;
    if (text.empty()) return type_code_unclassified;
    if (has("@") || has("*") || has("&")) return type_code_reference;
    return type_code_unclassified;
}

} // namespace ZOQ::Compiler
