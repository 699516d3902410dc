#include "semantic/scoped_lookup.h"

#include <algorithm>
#include <cctype>
#include <string_view>
#include <unordered_set>

#include "registry/module_namespaces.h"
#include "semantic/analysis_context.h"
#include "semantic/analysis_state.h"
#include "semantic/compilation_model.h"

namespace ZOQ::Compiler {
namespace {

// The enclosing namespace of a scope; the global one ("") for a single component.
std::string shortened_scope(const std::string& scope) {
    const size_t cut = scope.rfind("::");
    return cut == std::string::npos ? std::string() : scope.substr(0, cut);
}

bool reachable_as_declared(const CompilationModel& model, const std::string& name, std::string scope) {
    while (true) {
        if (model.declared_type_names.count(join_scoped_name(scope, name))) return true;
        if (scope.empty()) return false;
        scope = shortened_scope(scope);
    }
}

std::string not_a_data_type(const std::string& name, const std::string& scope) {
    return "Identifier '" + name + "' is not a data type" +
           (scope.empty() ? std::string(" in global namespace") : " in namespace '" + scope + "' or parent");
}

} // namespace

std::string join_scoped_name(const std::string& scope, const std::string& name) {
    return scope.empty() ? name : scope + "::" + name;
}

std::string unqualified_name(const std::string& name) {
    const size_t cut = name.rfind("::");
    return cut == std::string::npos ? name : name.substr(cut + 2);
}

namespace {

size_t find_scoped_name(const CompilationModel& model, const std::string& name, const std::string& scope) {
    for (std::string s = scope;; s = shortened_scope(s)) {
        const PositionList& found = classes_named(model, join_scoped_name(s, name));
        if (!found.empty()) return found.front();
        if (s.empty()) break;
    }
    size_t only = ScopedLookup::no_record;
    for (size_t position : classes_with_last_component(model, name)) {
        const ClassInfo& record = model.classes[position];
        if (record.is_api && unqualify_api_name(record.name) != record.name) continue;
        if (only != ScopedLookup::no_record) return ScopedLookup::no_record;
        only = position;
    }
    return only;
}

// True when `prefix` is `scope` or one of its enclosing namespaces ("" the global one).
bool encloses(std::string_view prefix, std::string_view scope) {
    while (true) {
        if (scope == prefix) return true;
        const size_t cut = scope.rfind("::");
        if (cut == std::string_view::npos) return prefix.empty();
        scope = scope.substr(0, cut);
    }
}

// What find_scoped_name gives when `record` is the only one whose last
// component is that of `name`: the record when some scope of the walk names
// it, else when the name is unqualified and the record is not an engine type
// moved into a namespace.
size_t lone_candidate(const CompilationModel& model, size_t position, const std::string& name,
                      const std::string& scope) {
    const std::string& found = model.classes[position].name;
    if (found == name) return position;
    if (found.size() > name.size() + 2 && found.ends_with(name) &&
        std::string_view(found).substr(found.size() - name.size() - 2, 2) == "::" &&
        encloses(std::string_view(found).substr(0, found.size() - name.size() - 2), scope))
        return position;
    if (name.find("::") != std::string::npos) return ScopedLookup::no_record;
    const ClassInfo& record = model.classes[position];
    return record.is_api && unqualify_api_name(record.name) != record.name ? ScopedLookup::no_record : position;
}

std::string_view last_component(const std::string& name) {
    const size_t cut = name.rfind("::");
    return cut == std::string::npos ? std::string_view(name) : std::string_view(name).substr(cut + 2);
}

} // namespace

const ClassInfo* lookup_scoped_name(const CompilationModel& model, const std::string& name, const std::string& scope) {
    if (name.empty()) return nullptr;
    // Only records of the name's last component can answer: none or one
    // need no remembered lookup.
    const PositionList& candidates = classes_with_last_component(model, last_component(name));
    if (candidates.empty()) return nullptr;
    if (candidates.size() == 1) {
        const size_t position = lone_candidate(model, candidates.front(), name, scope);
        return position == ScopedLookup::no_record ? nullptr : &model.classes[position];
    }
    ScopedLookup& lookup = remembered_lookup(model, scope, name, candidates);
    if (lookup.classes_seen == 0) lookup = {find_scoped_name(model, name, scope), model.classes.size()};
    return lookup.position == ScopedLookup::no_record ? nullptr : &model.classes[lookup.position];
}

bool is_extended_data_type(const CompilationModel& model, const std::string& scope, const std::string& name) {
    if (scope.empty() && (name == "array" || name == "grid" || name == "weakref" || name == "const_weakref"))
        return true;
    if (classes_with_last_component(model, last_component(name)).empty()) return false;
    const std::string key = join_scoped_name(scope, name);
    for (size_t position : classes_named(model, key))
        if (model.classes[position].is_api) return true;
    return false;
}

bool is_primitive_type_name(const std::string& name) {
    static const std::unordered_set<std::string> names = {
        "void",  "bool",   "int8",  "uint8",  "int16",  "uint16",  "int",  "uint",  "int32", "uint32",
        "int64", "uint64", "float", "double", "size_t", "uintptr", "char", "short", "long"};
    return names.count(name) > 0;
}

void check_type_name_known(const SemanticType& type, const std::string& file, int32_t line, int32_t column,
                           CompilationModel& model) {
    const std::string* scope_pointer = current_scope();
    const std::string scope = scope_pointer ? *scope_pointer : std::string();
    const std::string& name = type.name;
    const bool identifier =
        !name.empty() && std::all_of(name.begin(), name.end(), [](char c) { return std::isalnum(c) || c == '_'; });
    if (!identifier || is_primitive_type_name(name) || name == "auto" || name == "string" || name == "var" ||
        model.type_names.count(name) || lookup_scoped_name(model, name, scope) ||
        reachable_as_declared(model, name, scope))
        return;
    report_error(model, file, line, column, not_a_data_type(name, scope));
}

void resolve_data_type_identifier(const AnalysisContext& context, const SemanticType& type, CompilationModel& model) {
    const std::string* scope_pointer = current_scope();
    const std::string scope = scope_pointer ? *scope_pointer : std::string();
    constexpr const char* no_handle = "Object handle is not supported for this type";

    if (qualify_api_name(type.name) != type.name && !lookup_scoped_name(model, type.name, scope) &&
        !reachable_as_declared(model, type.name, scope)) {
        report_at_statement(context, model, not_a_data_type(type.name, scope));
    }
    if (type.is_handle && !type.is_array && (is_primitive_type_name(type.name) || type.name == "string"))
        report_at_statement(context, model, no_handle);
    if (type.element) resolve_data_type_identifier(context, *type.element, model);
    if (type.is_handle && !type.is_array) {
        const ClassInfo* found = lookup_scoped_name(model, type.name, std::string());
        if (found && (found->is_value_type || (found->is_enum && !found->is_api)))
            report_at_statement(context, model, no_handle);
    }
    if (!type.element && type.element_is_handle && is_primitive_type_name(type.name))
        report_at_statement(context, model, no_handle);
}

} // namespace ZOQ::Compiler
