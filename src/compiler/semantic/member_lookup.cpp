/*
 * Answers name questions for semantic analysis: which field or methods a class offers through its
 * bases, whether a member may be accessed, whether two functions have the same parameters, and
 * whether a name belongs to the registered API. The hierarchy searches go depth first from the
 * class to its bases and share a visited set that the caller supplies, which should be empty at
 * the start of each search. Results are pointers into the model and stay valid only as long as its
 * fields and functions are not moved.
 */
#include "semantic/member_lookup.h"

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>

#include "frontend/ast.h"
#include "registry/api_rows.h"
#include "registry/module_namespaces.h"
#include "semantic/compilation_model.h"
#include "semantic/conversion_cost.h"
#include "semantic/scoped_lookup.h"
#include "semantic/type_predicates.h"

namespace ZOQ::Compiler {
namespace {

// Compares the flags at each level of the element chain, not just the outermost. If only one side
// has an element type the chains differ.
bool same_type_chain(const SemanticType& a, const SemanticType& b) {
    if (a.name != b.name || a.is_const != b.is_const || a.is_handle != b.is_handle || a.is_array != b.is_array ||
        a.element_is_handle != b.element_is_handle || a.reference != b.reference)
        return false;
    if (!a.element || !b.element) return !a.element && !b.element;
    return same_type_chain(*a.element, *b.element);
}

void add_api_global_name(std::unordered_set<std::string>& names, const std::string& name) {
    names.insert(name);
    // A qualified name is entered twice: a::b::c gives a::b::c and c, but not b::c.
    const size_t cut = name.rfind("::");
    if (cut != std::string::npos) names.insert(name.substr(cut + 2));
}

std::unordered_set<std::string> build_api_global_names() {
    std::unordered_set<std::string> names;
    for (const ApiFunction& row : *qualified_global_function_table()) add_api_global_name(names, row.name);
    for (const ApiFunction& row : global_function_table()) add_api_global_name(names, row.name);
    for (const ApiFunction& row : *api_funcdefs()) add_api_global_name(names, row.name);
    for (const ApiConstant& row : *api_global_properties()) add_api_global_name(names, row.name);
    for (const ApiObjectType& row : *object_type_table()) add_api_global_name(names, row.name);
    for (const ApiEnum& row : *api_enums()) {
        add_api_global_name(names, row.name);
        for (const ApiEnumValue& value : row.values) add_api_global_name(names, value.name);
    }
    return names;
}

} // namespace

bool same_parameter_types(const FunctionInfo& a, const FunctionInfo& b) {
    if (a.parameters.size() != b.parameters.size()) return false;
    for (size_t i = 0; i < a.parameters.size(); ++i)
        if (!types_equal(a.parameters[i].type, b.parameters[i].type)) return false;
    return true;
}

const FieldInfo* find_member_in_class_hierarchy(const CompilationModel& model, const ClassInfo* record,
                                                const std::string& name, std::unordered_set<std::string>& visited) {
    // A class already visited yields null, which ends cycles and searches a shared base once.
    if (!record || !visited.insert(record->name).second) return nullptr;
    for (const FieldInfo& field : record->fields)
        if (field.name == name) return &field;
    // Own fields were tried first, so they hide inherited ones; among the bases the first in
    // declaration order that has the name wins.
    for (const std::string& base : record->bases)
        if (const FieldInfo* found = find_member_in_class_hierarchy(
                model, lookup_scoped_name(model, base, name_scope(record->name)), name, visited))
            return found;
    return nullptr;
}

bool is_access_allowed(const std::string& access, const std::string& owner, const std::string& current_class,
                       const CompilationModel& model) {
    if (access == "public") return true;
    // The lookup turns the current class into its full name before the comparison with the owner.
    // If it finds no class, all but public access is refused.
    const ClassInfo* current = lookup_scoped_name(model, current_class, std::string());
    if (!current) return false;
    if (current->name == owner) return true;
    // Any access text other than public and protected is thus limited to the owner itself.
    return access == "protected" && derives_from(model, owner, current->name);
}

void collect_function_candidates(const CompilationModel& model, const ClassInfo* record, const std::string& method,
                                 std::vector<const FunctionInfo*>& out, std::unordered_set<std::string>& visited,
                                 bool compare_const) {
    if (!record || !visited.insert(record->name).second) return;
    for (size_t position : functions_owned_by(model, record->name)) {
        const FunctionInfo& function = model.functions[position];
        // Constructors and destructors are no members of an object.
        if (unqualified_name(function.name) != method || function.is_constructor || function.is_destructor) continue;
        // Since a class comes before its bases, a method hides an inherited one with the same
        // parameters. If the class has f(int) and its base f(int) and f(float), the result is the
        // class's f(int) and the base's f(float). With compare_const, a const and a non-const
        // version are both kept.
        const bool hidden = std::any_of(out.begin(), out.end(), [&](const FunctionInfo* kept) {
            return same_parameter_types(*kept, function) && (!compare_const || kept->is_const == function.is_const);
        });
        if (!hidden) out.push_back(&function);
    }
    for (const std::string& base : record->bases)
        collect_function_candidates(model, lookup_scoped_name(model, base, name_scope(record->name)), method, out,
                                    visited, compare_const);
}

// Takes the first candidate with a body, so the order of the list decides; null if none has one.
const FunctionInfo* find_candidate(const std::vector<const FunctionInfo*>& candidates) {
    for (const FunctionInfo* candidate : candidates)
        if (candidate->has_body) return candidate;
    return nullptr;
}

bool is_same_free_function(const FunctionInfo& candidate, const FunctionInfo& existing) {
    // These conditions are tested on `existing` alone; of the candidate only the name and the
    // parameters matter.
    if (existing.is_api || !existing.has_body || !existing.owner.empty() || existing.from_plugin ||
        existing.name != candidate.name)
        return false;
    return same_declared_parameters(candidate, existing);
}

// Unlike same_parameter_types, which relies on types_equal, this compares the types with
// same_type_chain.
bool same_declared_parameters(const FunctionInfo& a, const FunctionInfo& b) {
    if (a.parameters.size() != b.parameters.size()) return false;
    for (size_t i = 0; i < a.parameters.size(); ++i)
        if (!same_type_chain(a.parameters[i].type, b.parameters[i].type)) return false;
    return true;
}

bool enum_has_value_named(const ClassInfo& record, const IdentifierExpr& identifier) {
    return record.is_enum && std::any_of(record.enum_values.begin(), record.enum_values.end(),
                                         [&](const EnumValueInfo& value) { return value.name == identifier.name; });
}

bool enum_has_qualified_value(const ClassInfo& record, const std::string& qualified_name) {
    return record.is_enum &&
           std::any_of(record.enum_values.begin(), record.enum_values.end(),
                       [&](const EnumValueInfo& value) { return value.qualified_name == qualified_name; });
}

bool is_api_global_name(const std::string& name) {
    static std::mutex mutex;
    static std::map<std::string, std::unique_ptr<const std::unordered_set<std::string>>> sets;
    // One set is kept per signature, so a change of the module namespaces selects or builds
    // another set instead of using an outdated one.
    const std::string signature = module_namespaces_signature();
    const std::unordered_set<std::string>* names = nullptr;
    {
        // The lock also covers the building, so threads asking at the same time build a set once.
        // The lookup can follow after its release: entries are never removed, the sets are const,
        // and each stays at its address when the map grows.
        const std::lock_guard<std::mutex> lock(mutex);
        auto& entry = sets[signature];
        if (!entry) entry = std::make_unique<const std::unordered_set<std::string>>(build_api_global_names());
        names = entry.get();
    }
    return names->count(name) > 0;
}

} // namespace ZOQ::Compiler
