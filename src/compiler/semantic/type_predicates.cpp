/*
 * Answers questions about types: whether two are equal, whether one is a value, an enum or a const
 * container, and how it is spelled in a message about a condition. The flags for handles and
 * arrays matter as much as the name, because a class record is found by name alone and says
 * nothing of them. Functions with no model parameter use the one from current_model() and cope
 * with there being none. Several texts may come back empty, which tells the caller that there is
 * nothing to report or spell.
 */
#include "semantic/type_predicates.h"

#include <algorithm>
#include <unordered_set>

#include "frontend/ast.h"
#include "registry/api_member_metadata.h"
#include "registry/api_rows.h"
#include "registry/api_type_kinds.h"
#include "registry/compiler_options.h"
#include "semantic/analysis_state.h"
#include "semantic/compilation_model.h"
#include "semantic/conversion_operators.h"
#include "semantic/member_lookup.h"
#include "semantic/scoped_lookup.h"
#include "semantic/script_type_name.h"

namespace ZOQ::Compiler {
// The prefix takes any instance, such as `grid<int>`, but not the bare name `grid`.
bool is_builtin_object_name(const std::string& name) {
    return name == "dictionary" || name == "any" || name.starts_with("grid<");
}

namespace {

bool is_plain(const SemanticType& type) { return !type.is_handle && !type.is_array; }

// The text for an engine class, or a name the model does not hold.
std::string engine_condition_text(const std::string& name, bool handle) {
    const std::string as_handle = name + "@&";
    if (name == "var" || name == "atomic_bool" || name == "dictionaryValue") return std::string();
    if (name == "ref") return "ref";
    // A matching row decides at once. An object type C held by reference gives `C&` as a value and
    // `C@&` as a handle, while a value type gives plain `C` as a value. Interface rows are
    // skipped, so those names are left to api_type_kind below.
    for (const ApiObjectType& row : *object_type_table()) {
        if (row.name != name || row.is_interface) continue;
        if (row.value_type) return handle ? as_handle : name;
        if (api_type_kind(unqualified_name(name)) == 1 && !handle) return name;
        return handle ? as_handle : name + "&";
    }
    const int kind = api_type_kind(unqualified_name(name));
    if (kind == 0) return std::string();
    if (kind == 1) return handle ? as_handle : name;
    return handle ? as_handle : name + "&";
}

// An array of int gives `int[]&`, and a handle to an array of `C@` gives `C@[]@&`. An element
// without a name gives no text.
std::string array_condition_text(const SemanticType& type) {
    if (!type.element) return std::string();
    const std::string element = type.element->name + (type.element->is_handle ? "@" : "");
    if (element.empty() || element == "@") return std::string();
    return element + "[]" + (type.is_handle ? "@" : "") + "&";
}

} // namespace

// Const and reference are not compared, so `const int` equals `int`. Arrays go on to their
// elements, and through same_element_types back here for nested ones.
bool types_equal(const SemanticType& a, const SemanticType& b) {
    if (a.name != b.name || a.is_handle != b.is_handle || a.is_array != b.is_array ||
        a.element_is_handle != b.element_is_handle)
        return false;
    return !a.is_array || same_element_types(a, b);
}

// For handles the const must agree too, so an array of `const C@` differs from an array of `C@`;
// for other elements it is ignored.
bool same_element_types(const SemanticType& a, const SemanticType& b) {
    const SemanticType x = element_type(a), y = element_type(b);
    return types_equal(x, y) && (!x.is_handle || x.is_const == y.is_const);
}

// An empty text means no objection, also when the record is unknown. Handles and arrays are let
// through because declaring one creates no object of the class.
std::string instantiation_refusal(const ClassInfo* record, const SemanticType& type) {
    if (!record || type.is_handle || type.is_array) return std::string();
    if (record->is_interface) return "Interface '" + unqualified_name(record->name) + "' cannot be instantiated";
    if (record->is_abstract) return "Abstract class '" + unqualified_name(record->name) + "' cannot be instantiated";
    return std::string();
}

// `A::B::C` gives `A::B`; both `C` and `::C` give an empty text.
std::string name_scope(const std::string& name) {
    const size_t cut = name.rfind("::");
    return cut == std::string::npos ? std::string() : name.substr(0, cut);
}

// An empty text passes as well, so a caller that needs a number must test for that itself.
bool is_all_digits(const std::string& text) {
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

// For the parameters `int a` and an untyped b the text is `<auto> lambda(int, <auto>)`. The script
// text of a parameter's type is preferred to its other text.
std::string lambda_type_text(const LambdaExpr& lambda) {
    std::string text = "<auto> lambda(";
    for (size_t i = 0; i < lambda.parameters.size(); ++i) {
        const ForeachVariable& parameter = lambda.parameters[i];
        const std::string& written = parameter.type_script.empty() ? parameter.type_text : parameter.type_script;
        text +=
            (i ? ", " : "") + (written.empty() ? std::string("<auto>") : script_type_name(resolve_type_text(written)));
    }
    return text + ")";
}

bool any_enum_has_value_named(const std::vector<ClassInfo>& records, const IdentifierExpr& identifier) {
    return std::any_of(records.begin(), records.end(),
                       [&](const ClassInfo& record) { return enum_has_value_named(record, identifier); });
}

// Handles and references are refused first, so only the object itself counts. Unlike
// is_object_value_type, this does not accept an interface by its interface_kind.
bool is_reference_type_value(const SemanticType& type, const std::string& scope, const CompilationModel& model) {
    if (type.is_handle || type.reference != reference_none) return false;
    if (type.is_array || is_builtin_object_name(type.name)) return true;
    // An engine object held by reference lives in owned storage too, so that handles share it.
    const ClassInfo* found = lookup_scoped_name(model, type.name, scope);
    return found && found->is_class && (!found->is_api || found->is_value_object);
}

bool is_object_value_type(const SemanticType& type, const std::string& scope, const CompilationModel& model) {
    const bool by_value = !type.is_handle && type.reference == reference_none;
    if (type.is_array) return by_value;
    if (is_builtin_object_name(type.name)) return by_value;
    const ClassInfo* found = lookup_scoped_name(model, type.name, scope);
    // An engine type passes only as a value object. The next test then drops records that are
    // neither a class nor an interface.
    if (!found || (found->is_api && !found->is_value_object)) return false;
    if (!found->is_class && !found->interface_kind) return false;
    return by_value;
}

// Works on its own copy and strips the outer level only: `const C@` becomes `C`, while an array
// stays an array and its elements keep their handles and const.
SemanticType value_type_of(SemanticType type) {
    type.is_handle = false;
    type.is_const = false;
    type.reference = reference_none;
    return type;
}

bool is_ref_type(const SemanticType& type) { return !type.is_array && type.name == "ref"; }

// Primitives, strings and enums are refused first, then plain engine value types except `ref` and
// `dictionaryValue`. A value without a type is not refused.
bool ref_cannot_hold(const ExprResult& value, const CompilationModel& model) {
    const std::string& name = value.type.name;
    if (is_primitive_or_string_value(value) || (value.has_type && is_enum_type(value.type, model))) return true;
    return value.has_type && is_plain(value.type) && is_api_value_type(name) && name != "ref" &&
           name != "dictionaryValue";
}

bool is_condition_value_type(const ExprResult& result) {
    const std::string& name = result.type.name;
    return result.has_type && is_plain(result.type) &&
           (name == "string" || (is_primitive_type_name(name) && name != "bool" && name != "void"));
}

std::string condition_type_text(const ExprResult& result) {
    if (!result.has_type) return std::string();
    const SemanticType& type = result.type;
    if (type.is_array) return array_condition_text(type);
    const std::string& name = type.name;
    if (name.empty() || is_primitive_type_name(name) || name == "string" || name == "void") return std::string();
    const CompilationModel* model = current_model();
    const ClassInfo* found = model ? lookup_scoped_name(*model, name, std::string()) : nullptr;
    // A script type is settled inside this branch; engine types and names without a record go on
    // to the code below.
    if (found && !found->is_api) {
        const std::string spelled = unqualified_name(found->name);
        if (found->is_enum || found->is_typedef) return std::string();
        if (found->is_class || found->is_interface) {
            // A class that converts to bool gives no text, just as the primitive types do.
            if (find_bool_conversion_method(*found, *model, 0, false)) return std::string();
            return spelled + (type.is_handle ? "@" : "") + "&";
        }
        return found->is_funcdef && type.is_handle ? spelled + "@&" : std::string();
    }
    if (found && (found->is_enum || found->is_typedef || found->is_funcdef)) return std::string();
    return engine_condition_text(name, type.is_handle);
}

// True only while the option is set, and only for a plain value of a script class; a handle to the
// same class does not qualify.
bool has_bool_conversion(const ExprResult& result) {
    const CompilationModel* model = current_model();
    if (!compiler_options().disable_bool_conversion_mode || !model) return false;
    if (!result.has_type || !is_plain(result.type)) return false;
    const ClassInfo* found = lookup_scoped_name(*model, result.type.name, std::string());
    return found && !found->is_api && found->is_class && find_bool_conversion_method(*found, *model, 0, true);
}

bool is_primitive_or_string_value(const ExprResult& result) {
    const SemanticType& type = result.type;
    return result.has_type && is_plain(type) &&
           (type.name == "string" || (is_primitive_type_name(type.name) && type.name != "void"));
}

// Const can sit on the array or on its elements. Only the first alone counts, so an array whose
// elements are const as well gives false.
bool is_const_array_value(const SemanticType& type) {
    return type.is_array && type.is_const && !(type.element && type.element->is_const);
}

bool is_const_container(const SemanticType& type) {
    return is_const_array_value(type) || (type.is_const && !type.is_array && is_builtin_object_name(type.name));
}

bool is_enum_type(const SemanticType& type, const CompilationModel& model) {
    static const std::unordered_set<std::string> engine_enums = {
        "audio_node_state", "network_event_type", "thread_event_type", "key_code",
        "key_modifier",     "message_box_flags",  "window_flags"};
    if (!is_plain(type)) return false;
    // The record comes first, and the name is used only when no record settles the matter. A class
    // called `foo_type` is therefore no enum, while the same name without a record counts as one
    // by its ending.
    const ClassInfo* found = lookup_scoped_name(model, type.name, std::string());
    if (found && found->is_enum) return true;
    if (found && (found->is_class || found->interface_kind || found->is_interface || found->is_funcdef)) return false;
    if (engine_enums.count(type.name)) return true;
    for (const char* suffix : {"_state", "_type", "_mode", "_flags"})
        if (type.name.ends_with(suffix)) return true;
    return false;
}

// `weakref<C>` gives `C@` and `const_weakref<C>` gives `const C@`. A handle to a weak reference,
// an array of them or any other type gives nullopt.
std::optional<SemanticType> weak_reference_target(const SemanticType& type) {
    if (type.is_handle || type.is_array) return std::nullopt;
    std::string inner;
    const bool read_only = strip_template_wrapper(type.name, "const_weakref", inner);
    // The second wrapper is tried only when the first did not match, so `inner` keeps the text of
    // the one that did.
    if (!read_only && !strip_template_wrapper(type.name, "weakref", inner)) return std::nullopt;
    SemanticType target = resolve_type_text(inner);
    target.is_handle = true;
    target.is_const = target.is_const || read_only;
    return target;
}

} // namespace ZOQ::Compiler
