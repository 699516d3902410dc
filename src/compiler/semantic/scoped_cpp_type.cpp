/*
 * Spells semantic types as C++ text for a given scope, and builds on that the types of argument
 * temporaries and holders. The other two functions adjust a copy of the parameter type first,
 * dropping the reference or const that the stored value must not have, and then ask
 * scoped_cpp_type_text for the spelling.
 */
#include "semantic/scoped_cpp_type.h"

#include "frontend/ast.h"
#include "frontend/cpp_identifier.h"
#include "semantic/compilation_model.h"
#include "semantic/scoped_lookup.h"
#include "semantic/script_type_name.h"
#include "semantic/type_predicates.h"
#include "semantic/type_text_utilities.h"

namespace ZOQ::Compiler {

// Works from the inside out: name, inner const, handle, outer const. The reference kind is not
// read, so callers get the plain type for `T` and `T&` alike.
std::string scoped_cpp_type_text(const SemanticType& type, const std::string& scope, const CompilationModel& model) {
    const ClassInfo* record = type.is_array ? nullptr : lookup_scoped_name(model, type.name, scope);
    std::string text;
    if (type.is_array) {
        text = "::zoq_array<" + scoped_cpp_type_text(type.element ? *type.element : element_type(type), scope, model) +
               ">";
    } else if (record) {
        text = global_cpp_name(*record);
    } else {
        text = is_primitive_type_name(type.name) ? type.name : "::" + to_cpp_identifier(type.name);
    }
    // For a handle to a script class or interface, const goes on the object: `::zoq_handle<const
    // ::n::C>`. With an engine type it stays outside: `const ::zoq_handle<...>`.
    const bool const_inside =
        type.is_handle && type.is_const && record && !record->is_api && (record->is_class || record->interface_kind);
    if (const_inside) text = "const " + text;
    if (type.is_handle) text = "::zoq_handle<" + text + ">";
    if (type.is_const && !const_inside) text = "const " + text;
    return text;
}

void record_discarded_out_argument(Expr* argument, const SemanticType& parameter, const std::string& scope,
                                   CompilationModel& model) {
    auto* placeholder = dynamic_cast<VoidExpr*>(argument);
    // Does nothing for real arguments or for parameters other than &out, so it can be called on
    // any argument.
    if (!placeholder || parameter.reference != reference_out) return;
    SemanticType type = parameter;
    type.reference = reference_none;
    // The temporary has to be written to, even if the parameter type says const.
    type.is_const = false;
    placeholder->type_text = scoped_cpp_type_text(type, scope, model);
    ExprResult result;
    result.type = type;
    result.has_type = true;
    result.assignable = true;
    result.is_placeholder = true;
    model.expression_results[placeholder] = result;
}

std::string owned_value_type_text(const SemanticType& type, const std::string& scope, const CompilationModel& model) {
    SemanticType held = type;
    const bool writable_copy = type.reference == reference_in && !type.is_const;
    if (writable_copy) held.reference = reference_none;
    const ClassInfo* record = lookup_scoped_name(model, type.name, scope);
    // A value type is copied as the plain type; this must precede the holder test, which could
    // otherwise wrap it.
    if (writable_copy && record && record->is_value_type) return scoped_cpp_type_text(held, scope, model);
    const bool holder = (writable_copy && (type.is_handle || type.is_array ||
                                           (is_primitive_type_name(type.name) && type.name != "void") ||
                                           type.name == "string" || (record && record->is_enum))) ||
                        is_object_value_type(held, scope, model);
    if (!holder) return std::string();
    // Matters for object values taken as const; a writable copy is non-const already.
    held.is_const = false;
    return "::zoq_owned_value<" + scoped_cpp_type_text(held, scope, model) + (writable_copy ? ", true>" : ">");
}

} // namespace ZOQ::Compiler
