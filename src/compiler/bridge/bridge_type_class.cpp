#include "bridge/bridge_type_class.h"

#include "bridge/bridge_names.h"
#include "frontend/preprocess_text.h"
#include "registry/api_declaration.h"
#include "registry/api_type_kinds.h"

namespace ZOQ::Compiler {

namespace {

const std::unordered_set<std::string>& plain_type_names() {
    static const std::unordered_set<std::string> names = {
        "bool",   "int8", "int16",  "int",    "int32", "int64",  "uint8",
        "uint16", "uint", "uint32", "uint64", "float", "double", "string",
    };
    return names;
}

bool is_primitive(const std::string& name) { return primitive_type_names().count(name) != 0; }

bool strip_any(std::string& text, std::initializer_list<std::string_view> suffixes) {
    for (std::string_view suffix : suffixes)
        if (strip_suffix(text, suffix)) return true;
    return false;
}

// A trailing "const" qualifier, as a word only: "myconst" keeps its name.
void strip_trailing_const(std::string& text) {
    if (text.ends_with("const") && (text.size() == 5 || !is_word_char(text[text.size() - 6])))
        strip_suffix(text, "const");
}

BridgeTypeClass make(BridgeTypeKind kind, std::string text, bool is_output, int32_t type_code = 0) {
    return {kind, std::move(text), type_code, is_output};
}

// Elements of arrays: primitives, nested primitive arrays and handles of pooled types.
BridgeTypeClass classify_element(const std::string& element, const BridgeTypeContext& context, bool is_output) {
    if (is_primitive(element)) return make(BridgeTypeKind::encoded_array, element, is_output);
    if (element.ends_with("@") || (element.size() >= 2 && element.ends_with("[]"))) {
        std::string inner = element;
        bool element_handle = strip_suffix(inner, "@");
        if (!element_handle) strip_suffix(inner, "[]");
        inner = trim_blanks(inner);
        std::string codec;
        if (element_handle) {
            auto pooled = context.pooled_types.find(inner);
            if (pooled != context.pooled_types.end()) codec = "h" + std::to_string(pooled->second);
        } else if (is_primitive(inner)) {
            codec = "a" + inner;
        }
        if (!codec.empty() && context.array_codecs.count(codec))
            return make(BridgeTypeKind::encoded_array, codec, is_output);
        return {};
    }
    if (!is_output && context.value_types.count(element))
        return make(BridgeTypeKind::value_type_array, element, is_output);
    return {};
}

} // namespace

BridgeTypeClass classify_bridge_type(std::string spelling, const BridgeTypeContext& context, bool as_result) {
    std::string s(trim_blanks(spelling));
    strip_const_prefix(s);
    strip_trailing_const(s);
    bool is_output = strip_any(s, {"&inout", "& inout", "&out", "& out"});
    if (is_output && as_result) return {};
    bool reference = is_output || strip_any(s, {"&in", "& in", "&"});
    bool handle = strip_any(s, {"@+", "@"});

    std::string element;
    if (strip_suffix(s, "[]"))
        element = s;
    else if (s.size() >= 6 && s.starts_with("array<") && s.ends_with(">"))
        element = trim_blanks(std::string_view(s).substr(6, s.size() - 7));
    if (!element.empty()) return classify_element(element, context, is_output);

    if (handle) {
        if (!as_result && !is_output && context.callback_types.count(s))
            return make(BridgeTypeKind::callback, s, false);
        if (!is_output && (s == "any" || s == "dictionary")) return make(BridgeTypeKind::shared_handle, s, false);
    } else {
        if (plain_type_names().count(s)) return make(BridgeTypeKind::plain, s, is_output);
        if (context.enum_types.count(s)) {
            auto full = context.enum_qualified_names.find(s);
            return make(BridgeTypeKind::enum_value, full == context.enum_qualified_names.end() ? s : full->second,
                        is_output);
        }
        if (context.value_types.count(s)) return make(BridgeTypeKind::value_type, s, is_output);
        auto held = context.held_value_types.find(s);
        if (held != context.held_value_types.end())
            return make(BridgeTypeKind::held_value, held->second.second, is_output, held->second.first);
    }
    auto pooled = context.pooled_types.find(s);
    if (pooled != context.pooled_types.end() && (handle || (reference && !is_output && !as_result)))
        return make(BridgeTypeKind::pooled_object, s, is_output, pooled->second);
    return {};
}

std::string bridge_value_spelling(std::string spelling, const BridgeTypeContext& context) {
    std::string s(trim_blanks(spelling));
    if (s.empty() || s.back() != '&') return s;
    BridgeTypeClass type = classify_bridge_type(s, context, true);
    if (type.kind == BridgeTypeKind::plain || type.kind == BridgeTypeKind::value_type ||
        type.kind == BridgeTypeKind::held_value)
        return type.text;
    return s;
}

} // namespace ZOQ::Compiler
