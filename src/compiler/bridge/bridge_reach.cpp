#include "bridge/bridge_reach.h"

#include "bridge/bridge_names.h"
#include "frontend/preprocess_text.h"
#include "registry/api_access_masks.h"
#include "registry/api_member_metadata.h"
#include "registry/module_namespaces.h"

namespace ZOQ::Compiler {

namespace {

bool mentions_word(std::string_view text, std::string_view word) {
    for (size_t at = text.find(word); at != std::string_view::npos; at = text.find(word, at + word.size())) {
        size_t end = at + word.size();
        if ((at == 0 || !is_word_char(text[at - 1])) && (end == text.size() || !is_word_char(text[end]))) return true;
    }
    return false;
}

bool is_accessor_name(const std::string& name) {
    for (const ApiGlobalPropertyRow& row : api_global_property_rows()) {
        if (!row.is_accessor) continue;
        std::string qualified = row.namespace_name.empty()
                                    ? std::string(row.text)
                                    : std::string(row.namespace_name) + "::" + std::string(row.text);
        if (qualified == name) return true;
    }
    return false;
}

} // namespace

bool collect_named_api_types(std::unordered_set<std::string>& names, std::string_view text) {
    bool added = false;
    if (text.empty()) return false;
    for (const ApiTypeKindEntry& entry : api_type_kinds())
        if (mentions_word(text, entry.name)) added |= names.emplace(entry.name).second;
    return added;
}

uint32_t api_function_access_bits(const ApiFunction& row) {
    std::string name = last_name_component(row.name);
    bool accessor = row.kind == ApiFunction::property_accessor || is_accessor_name(row.name);
    return api_global_access_bits(name, accessor && name.size() > 4 ? name.substr(4) : "");
}

uint32_t api_global_access_bits(const std::string& name, const std::string& alternative) {
    const auto& masks = api_access_mask_map();
    if (auto found = masks.find(unqualify_api_name(name)); found != masks.end()) return found->second;
    if (!alternative.empty())
        if (auto found = masks.find(unqualify_api_name(alternative)); found != masks.end()) return found->second;
    return api_engine_control_access;
}

std::string qualified_api_type_name(const ApiTypeKindEntry& entry) {
    std::string name(entry.name);
    if (!entry.namespace_name.empty()) name = std::string(entry.namespace_name) + "::" + name;
    return qualify_api_name(name);
}

} // namespace ZOQ::Compiler
