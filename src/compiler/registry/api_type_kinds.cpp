/*
 * Looks up engine API types by name through a hash map built from the sorted table on first use.
 */
#include "registry/api_type_kinds.h"

#include "registry/module_namespaces.h"

#include <unordered_map>

namespace ZOQ::Compiler {

namespace {

const std::unordered_map<std::string_view, ApiTypeKindEntry>& api_type_kind_map() {
    // Initialization of a function-local static is thread-safe and runs once. The keys are views,
    // so the table's name texts must outlive the map.
    static const std::unordered_map<std::string_view, ApiTypeKindEntry> map = [] {
        std::unordered_map<std::string_view, ApiTypeKindEntry> entries;
        for (const ApiTypeKindEntry& entry : api_type_kinds()) entries.emplace(entry.name, entry);
        return entries;
    }();
    return map;
}

} // namespace

const ApiTypeKindEntry* find_api_type_kind(std::string_view name) {
    const auto& map = api_type_kind_map();
    auto found = map.find(name);
    // The pointer stays valid because the map is never changed once built.
    return found == map.end() ? nullptr : &found->second;
}

int api_type_kind(const std::string& name) {
    const ApiTypeKindEntry* entry = find_api_type_kind(unqualify_api_name(name));
    // Shifting by one frees 0 for unknown names: string has kind 0 and yields 1.
    return entry ? entry->kind + 1 : 0;
}

const std::unordered_set<std::string>& primitive_type_names() {
    static const std::unordered_set<std::string> names = {
        "string", "bool", "int8", "int16", "int", "int64", "uint8", "uint16", "uint", "uint64", "float", "double",
    };
    return names;
}

} // namespace ZOQ::Compiler
