/*
 * Builds, as text, the C++ types and wrappers through which script values are passed as call
 * arguments. scoped_cpp_type_text is the base: the holder, null-handle and constructor functions
 * copy the semantic type, clear the qualifiers that must not show and have it write the rest. Type
 * names are looked up from the given scope, and the model is only read. Where a function can
 * return an empty string, that means no holder, wrapper or type applies.
 */
#include "semantic/owned_values.h"

#include "frontend/cpp_identifier.h"
#include "semantic/compilation_model.h"
#include "semantic/expr_result.h"
#include "semantic/scoped_lookup.h"
#include "semantic/script_type_name.h"
#include "semantic/type_predicates.h"
#include "semantic/type_text_utilities.h"

namespace ZOQ::Compiler {

// A name that the lookup does not find counts as neither primitive nor enum, so callers treat it
// as an object.
bool is_primitive_or_enum_value(const SemanticType& type, const std::string& scope, const CompilationModel& model) {
    if (type.is_handle || type.is_array) return false;
    if (is_primitive_type_name(type.name)) return true;
    const ClassInfo* record = lookup_scoped_name(model, type.name, scope);
    return record && record->is_enum;
}

std::string argument_object_wrapper(const ExprResult& value, const SemanticType& type, const std::string& scope,
                                    const CompilationModel& model) {
    const bool written = type.reference == reference_out || (type.reference == reference_inout && !type.is_const);
    // An assignable value that is no handle needs no help to bind to the written reference, so it
    // gets no wrapper.
    if (!written || type.is_handle || !value.has_type || (!value.type.is_handle && value.assignable)) return {};
    const bool object = (type.is_array || !is_primitive_or_enum_value(type, scope, model)) && type.name != "string";
    return object ? "::zoq_argument_object" : std::string();
}

std::string scoped_cpp_type_text(const SemanticType& type, const std::string& scope, const CompilationModel& model) {
    std::string text;
    const ClassInfo* record = nullptr;
    if (type.is_array) {
        // Nested arrays recurse, each element bringing its own handle and const text; record stays
        // null for the array itself.
        text = "::zoq_array<" + scoped_cpp_type_text(type.element ? *type.element : element_type(type), scope, model) +
               ">";
    } else {
        record = lookup_scoped_name(model, type.name, scope);
        bool renamed = false;
        // Only a name without a record is tried as a template instance, and the resulting text is
        // used only when the call sets renamed and the name is no primitive.
        const std::string instance =
            record ? std::string() : template_instance_cpp_text(type.name, model, scope, &renamed);
        if (record)
            text = global_cpp_name(*record);
        else if (is_primitive_type_name(type.name))
            text = type.name;
        else
            text = renamed ? instance : "::" + to_cpp_identifier(type.name);
    }
    // Const is placed around the handle wrapper in two steps: added before it, the object is
    // const, "::zoq_handle<const ::C>"; added after it, the handle is, "const ::zoq_handle<::C>".
    // One level never gets both.
    const bool const_inside = points_at_const_object(type, record);
    if (const_inside) text = "const " + text;
    if (type.is_handle || is_ref_type(type)) text = "::zoq_handle<" + text + ">";
    // A const funcdef handle whose const did not go inside is written without it.
    const bool funcdef_handle = type.is_handle && !type.is_array && record && record->is_funcdef;
    if (type.is_const && !const_inside && !funcdef_handle) text = "const " + text;
    return text;
}

std::string owned_value_type_text(const SemanticType& type, const std::string& scope, const CompilationModel& model) {
    SemanticType value = type;
    const bool writable_copy = type.reference == reference_in && !type.is_const;
    // The reference is cleared first so that the tests and the text below see a plain value: a
    // non-const int &in gives "::zoq_owned_value<int, true>".
    if (writable_copy) value.reference = reference_none;
    const ClassInfo* record = lookup_scoped_name(model, type.name, scope);
    if (writable_copy && record && record->is_value_type) return scoped_cpp_type_text(value, scope, model);
    const bool holds = (writable_copy && (type.is_handle || type.is_array ||
                                          (is_primitive_type_name(type.name) && type.name != "void") ||
                                          type.name == "string" || (record && record->is_enum))) ||
                       is_object_value_type(value, scope, model);
    if (!holds) return std::string();
    // Matters only for types held as object values, since a writable copy is not const to begin
    // with.
    value.is_const = false;
    return "::zoq_owned_value<" + scoped_cpp_type_text(value, scope, model) + (writable_copy ? ", true>" : ">");
}

std::string null_argument_type_text(const SemanticType& argument, const SemanticType& parameter,
                                    const std::string& scope, const CompilationModel& model) {
    if (argument.name != "null" || !parameter.is_handle || parameter.reference == reference_out ||
        parameter.reference == reference_inout)
        return std::string();
    SemanticType handle = parameter;
    handle.reference = reference_none;
    // The handle itself is no const; a handle of a const object keeps its const inside.
    std::string text = scoped_cpp_type_text(handle, scope, model);
    // Only a leading const is cut: "const ::zoq_handle<::C>" loses it, while "::zoq_handle<const
    // ::C>" stays as it is.
    if (text.starts_with("const ")) text.erase(0, 6);
    return text;
}

std::string constructed_argument_wrapper(const SemanticType& parameter, const std::string& owned,
                                         const std::string& scope, const CompilationModel& model) {
    SemanticType object = parameter;
    object.is_const = false;
    object.reference = reference_none;
    object.is_handle = false;
    // A call binds tighter than the star, so with its arguments appended the text yields the
    // object, not the handle.
    if (owned.empty()) return "*::zoq_make_handle<" + scoped_cpp_type_text(object, scope, model) + ">";
    // The lambda takes exactly one value and forwards it, so a temporary still arrives as an
    // rvalue.
    return "[](auto&& zoq_value) { return " + owned +
           "(std::in_place, std::forward<decltype(zoq_value)>(zoq_value)); }";
}

} // namespace ZOQ::Compiler
