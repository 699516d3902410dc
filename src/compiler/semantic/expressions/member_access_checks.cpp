/*
 * Decides whether a member exists on a type, whether the current scope may use it, and which
 * overloads of a method or accessor remain candidates. The check functions add an error to the
 * model, while the others return a verdict or trim the caller's list. Absence is claimed only
 * where the type and its bases are known well enough, so a false answer from is_missing_member can
 * also mean that nothing could be proved.
 */
#include "semantic/expressions/member_access_checks.h"

#include <algorithm>
#include <set>
#include <unordered_set>

#include "frontend/ast.h"
#include "registry/api_member_metadata.h"
#include "registry/api_type_kinds.h"
#include "semantic/analysis_context.h"
#include "semantic/call_utilities.h"
#include "semantic/compilation_model.h"
#include "semantic/expressions/intrinsic_methods.h"
#include "semantic/member_lookup.h"
#include "semantic/owned_values.h"
#include "semantic/scoped_lookup.h"
#include "semantic/statements/type_symbols.h"
#include "semantic/type_predicates.h"

namespace ZOQ::Compiler {

// Compares the class of the current scope with the type of the object, not with the class that
// declares the field. A field that is not public therefore passes only inside a class with the
// object's own type, and is reported when either lookup finds nothing.
void check_property_access(const FieldInfo& field, const SemanticType& object, const std::string& scope,
                           CompilationModel& model, const std::string& file, int32_t line, int32_t column) {
    if (field.access == "public") return;
    const ClassInfo* current = lookup_scoped_name(model, scope, "");
    const ClassInfo* owner = lookup_scoped_name(model, object.name, scope);
    if (current && owner && current->name == owner->name) return;
    report_error(model, file, line, column, "Illegal access to " + field.access + " property '" + field.name + "'");
}

namespace {

// Members the engine tables list but that the engine does not provide.
bool is_unsupported_api_member(const std::string& type, const std::string& member) {
    if (type == "sound") return member == "pitch_lower_limit";
    if (type == "tts_voice") return member == "get_voice_names" || member == "set_current_voice";
    if (type != "joystick") return false;
    // The part of an axis name after its first letter: "a_x" splits into 'a' and "_x", "vr_y" into
    // 'v' and "r_y". The shortest name has three characters, hence the size test below.
    static const std::unordered_set<std::string> axes = {"_x",  "_y",  "_z",        "r_x",
                                                         "r_y", "r_z", "_slider_1", "_slider_2"};
    return member == "refresh_joystick_list" ||
           (member.size() >= 3 && (member[0] == 'a' || member[0] == 'f' || member[0] == 'v') &&
            axes.count(member.substr(1)));
}

// Visits `start` and its bases once each: true when `accept` takes every one and each base is
// found (looked up in the scope `scope_of` gives for the class that names it).
template <class ScopeOf, class Accept>
bool whole_hierarchy(const CompilationModel& model, const ClassInfo& start, ScopeOf scope_of, Accept accept) {
    std::vector<const ClassInfo*> work = {&start};
    std::set<std::string> visited;
    while (!work.empty()) {
        const ClassInfo* type = work.back();
        work.pop_back();
        // Skips a base reached twice, and ends the walk when classes name each other as bases.
        if (!visited.insert(type->name).second) continue;
        if (!accept(*type)) return false;
        for (const std::string& base : type->bases) {
            const ClassInfo* found = lookup_scoped_name(model, base, scope_of(*type));
            // With an unknown base nothing can be said about the whole hierarchy.
            if (!found) return false;
            work.push_back(found);
        }
    }
    return true;
}

// An engine value object and its bases lack the member.
bool api_hierarchy_lacks(const CompilationModel& model, const ClassInfo& start, const std::string& member) {
    return whole_hierarchy(
        model, start, [](const ClassInfo& type) { return name_scope(type.name); },
        [&](const ClassInfo& type) {
            // An unnamed type or member cannot be looked up, so the member does not count as
            // lacking.
            if (type.name.empty() || member.empty()) return false;
            return !api_object_type_has_member(type.name, member) || is_unsupported_api_member(type.name, member);
        });
}

// A script class or interface whose whole hierarchy is the script's own.
bool script_hierarchy(const CompilationModel& model, const ClassInfo& start, const std::string& scope) {
    // `start` is exempt from the engine test, being recognised by its address. An engine type
    // among the bases makes the answer false, since it may bring members of its own.
    return whole_hierarchy(
        model, start, [&](const ClassInfo&) { return scope; },
        [&](const ClassInfo& type) { return &type == &start || !type.is_api; });
}

} // namespace

// For a script class or interface `member` is not looked at: true says only that the hierarchy is
// entirely known. Ask after an ordinary lookup has failed to find the member.
bool is_missing_member(const CompilationModel& model, const SemanticType& object, const std::string& scope,
                       const std::string& member) {
    // The members of an array, a string, a grid, a weak reference, an any and a ref are their
    // intrinsic methods.
    const auto templated = [&](const char* prefix) { return object.name.starts_with(prefix); };
    // Has to come before the record lookup: an array keeps its element's name, so C[] would
    // otherwise be judged by the members of C.
    if (object.is_array || object.name == "string" || object.name == "any" || object.name == "ref" ||
        templated("grid<") || templated("weakref<") || templated("const_weakref<"))
        return !names_intrinsic_method(object, member);
    if (object.name == "void") return true; // a void call's result
    const ClassInfo* record = lookup_scoped_name(model, object.name, scope);
    if (!record) {
        // A number or bool has no members, whether or not the engine lists its type.
        const std::string name = unqualified_name(object.name);
        // A name that is neither a record nor a known plain type gives false, so an unresolved
        // type is not blamed for a missing member.
        return (api_type_kind(name) == 2 || primitive_type_names().contains(name)) &&
               !api_object_type_has_member(name, member);
    }
    if (record->is_api) {
        if (!record->is_interface && is_api_value_type(record->name))
            return !api_value_type_has_member(record->name, member);
        // For an engine type that is neither a value type nor a value object, the answer is false:
        // absence is not claimed.
        return record->is_value_object && api_hierarchy_lacks(model, *record, member);
    }
    if (record->is_class || record->interface_kind) return script_hierarchy(model, *record, scope);
    return record->is_enum || record->is_funcdef; // an enum value and a function handle have no members
}

// Returns the message for a refused call, or an empty string when the call is allowed. Engine
// functions, free functions and methods without an access mark are not held to any access rule.
std::string method_access_refusal(const FunctionInfo& function, const std::string& scope,
                                  const CompilationModel& model) {
    if (function.owner.empty() || function.is_api || function.access.empty() ||
        is_access_allowed(function.access, function.owner, scope, model))
        return {};
    // A constructor is shown as the factory that returns a handle.
    const std::string owner = unqualified_name(function.owner);
    std::string signature =
        function.is_constructor
            ? function_signature_text(resolve_type_text(owner + "@"), owner, function.parameters)
            : function_signature_text(function.return_type, owner + "::" + unqualified_name(function.name),
                                      function.parameters);
    if (function.is_const) signature += " const";
    return "Illegal call to " + function.access + " method '" + signature + "'";
}

// Reports the refusal at the given position; a caller that only needs the verdict can use
// method_access_refusal, which leaves the model unchanged.
void check_method_access(const FunctionInfo& function, const std::string& scope, CompilationModel& model,
                         const std::string& file, int32_t line, int32_t column) {
    if (std::string refused = method_access_refusal(function, scope, model); !refused.empty())
        report_error(model, file, line, column, std::move(refused));
}

// Drops ordinary methods along with accessors of another arity: asking for 1 removes accessors
// with no parameter or two. The rest keep their order, and the list may end up empty.
void keep_accessors_with_arity(std::vector<const FunctionInfo*>& candidates, size_t parameters) {
    std::erase_if(candidates, [&](const FunctionInfo* candidate) {
        return !candidate->is_property_accessor || candidate->parameters.size() != parameters;
    });
}

void keep_candidates_by_constness(const SemanticType& object, std::vector<const FunctionInfo*>& candidates) {
    // Settled before anything is erased, since it depends on the full list. A const object keeps
    // the const candidates, which may be none. Any other object keeps the non-const ones, unless
    // all are const, in which case all stay.
    const bool keep_const = object.is_const || std::all_of(candidates.begin(), candidates.end(),
                                                           [](const FunctionInfo* f) { return f->is_const; });
    std::erase_if(candidates, [&](const FunctionInfo* candidate) { return candidate->is_const != keep_const; });
}

// The C++ type text for an accessor's argument, or an empty string for a parameter taken by
// reference. `parameter` must be a valid index into the function's parameters.
std::string accessor_argument_text(const FunctionInfo& function, size_t parameter, const CompilationModel& model) {
    const SemanticType& type = function.parameters[parameter].type;
    if (type.reference != reference_none) return std::string();
    // Without a declaration in the syntax tree, the text is derived from the resolved type.
    if (!function.declaration_node) return scoped_cpp_type_text(type, function.owner, model);
    const Parameter& written = function.declaration_node->parameters[parameter];
    // Resolved on a copy, within the owner's scope, so that the declaration keeps the type as it
    // was written.
    Parameter copy;
    copy.type_text = written.type_text;
    copy.type_script = written.type_script;
    resolve_parameter_type(copy, function.owner, model);
    return copy.type_text;
}

} // namespace ZOQ::Compiler
