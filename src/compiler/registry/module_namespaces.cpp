#include "registry/module_namespaces.h"

#include "registry/api_rows.h"
#include "registry/c_library_names.h"
#include "registry/compiler_options.h"

#include <map>
#include <set>

namespace ZOQ::Compiler {

namespace {

using ModuleTable = std::map<std::string, std::string, std::less<>>;

const ModuleTable& module_name_table() {
    static const ModuleTable table = [] {
        ModuleTable names;
        for (std::string_view name : api_module_names()) names.emplace(name, "sound");
        return names;
    }();
    return table;
}

// Gives the virtual property behind a module's accessors the module of the
// accessors ("sound_default_engine" from "get_sound_default_engine").
const ModuleTable& property_module_table() {
    static const ModuleTable table = [] {
        ModuleTable properties;
        const ModuleTable& modules = module_name_table();
        for (const ApiFunction& row : global_function_table()) {
            if (row.kind != ApiFunction::property_accessor || row.name.size() <= 4 ||
                !(row.name.starts_with("get_") || row.name.starts_with("set_")))
                continue;
            auto module = modules.find(row.name);
            if (module != modules.end()) properties.emplace(row.name.substr(4), module->second);
        }
        return properties;
    }();
    return table;
}

bool is_run_byte(unsigned char c, bool first) {
    bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c >= 0x80;
    return letter || (!first && (c == ':' || (c >= '0' && c <= '9')));
}

bool is_digit(unsigned char c) { return c >= '0' && c <= '9'; }

std::string_view first_component(std::string_view path) { return path.substr(0, path.find("::")); }

using UsingNames = std::map<std::string, std::set<std::string>>;

void add_using_name(UsingNames& names, const std::string& name) {
    std::string unqualified = unqualify_api_name(name);
    if (unqualified != name) names[name.substr(0, name.size() - unqualified.size() - 2)].insert(unqualified);
}

template <class Row>
void add_using_names(UsingNames& names, const TableView<Row>& table) {
    for (const Row& row : *table) add_using_name(names, row.name);
}

} // namespace

std::optional<std::string_view> find_api_module(std::string_view name) {
    const ModuleTable& modules = module_name_table();
    if (auto found = modules.find(name); found != modules.end()) return found->second;
    const ModuleTable& properties = property_module_table();
    if (auto found = properties.find(name); found != properties.end()) return found->second;
    return std::nullopt;
}

std::string qualify_api_name(const std::string& name) {
    std::optional<std::string_view> module = find_api_module(name);
    if (!module) return name;
    const auto& namespaces = compiler_options().module_namespaces;
    auto found = namespaces.find(std::string(*module));
    if (found == namespaces.end() || found->second.empty()) return name;
    return found->second + "::" + name;
}

std::string unqualify_api_name(const std::string& name) {
    for (const auto& [module, ns] : compiler_options().module_namespaces) {
        if (ns.empty() || !name.starts_with(ns + "::")) continue;
        std::string rest = name.substr(ns.size() + 2);
        if (find_api_module(rest) == std::optional<std::string_view>(module)) return rest;
    }
    return name;
}

std::string qualify_identifiers(std::string_view text) {
    std::string result;
    size_t i = 0;
    while (i < text.size()) {
        unsigned char c = text[i];
        size_t start = i;
        if (c == '"' || c == '\'') {
            for (++i; i < text.size() && text[i] != char(c); ++i)
                if (text[i] == '\\' && i + 1 < text.size()) ++i;
            i = std::min(i + 1, text.size());
            result += text.substr(start, i - start);
        } else if (is_run_byte(c, true)) {
            while (i < text.size() && is_run_byte(text[i], false)) ++i;
            result += qualify_api_name(std::string(text.substr(start, i - start)));
        } else if (is_digit(c)) {
            // A numeric literal ("0xffff", "1.0f", "2e10") names nothing.
            while (i < text.size() && (is_run_byte(text[i], false) || text[i] == '.') && text[i] != ':') ++i;
            result += text.substr(start, i - start);
        } else {
            result += char(c);
            ++i;
        }
    }
    return result;
}

std::string module_namespaces_signature() {
    std::string signature;
    for (const auto& [module, ns] : compiler_options().module_namespaces) {
        signature += std::to_string(module.size()) + ":" + module;
        signature += std::to_string(ns.size()) + ":" + ns;
    }
    return signature;
}

std::string mangle_namespace(std::string_view path) {
    const auto& namespaces = compiler_options().module_namespaces;
    auto collides = [&](std::string_view component) {
        if (component.empty()) return false;
        if (is_c_library_name(std::string(component))) return true;
        for (const auto& entry : namespaces)
            if (!entry.second.empty() && first_component(entry.second) == component) return true;
        return false;
    };
    std::string result;
    while (true) {
        size_t end = path.find("::");
        std::string_view component = path.substr(0, end);
        if (collides(component)) result += "__zoq_namespace_";
        result += component;
        if (end == std::string_view::npos) return result;
        result += "::";
        path.remove_prefix(end + 2);
    }
}

std::string emit_namespace_usings() {
    UsingNames names;
    add_using_names(names, object_type_table());
    add_using_names(names, qualified_global_function_table());
    add_using_names(names, api_funcdefs());
    add_using_names(names, api_global_properties());
    TableView<ApiEnum> enums = api_enums();
    add_using_names(names, enums);
    for (const ApiEnum& row : *enums) {
        std::string unqualified = unqualify_api_name(row.name);
        if (unqualified == row.name) continue;
        auto& members = names[row.name.substr(0, row.name.size() - unqualified.size() - 2)];
        for (const ApiEnumValue& value : row.values) members.insert(value.name);
    }
    std::string text;
    for (const auto& [ns, members] : names) {
        text += "namespace " + mangle_namespace(ns) + " {\n";
        for (const std::string& name : members) text += "using ::" + name + ";\n";
        text += "}\n";
    }
    return text;
}

} // namespace ZOQ::Compiler
