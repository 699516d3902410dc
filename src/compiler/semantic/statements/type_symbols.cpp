/*
 * Rewrites a type's text to its C++ spelling when the written form would not do, and finds the
 * funcdef a lambda has to match. The text is resolved to a SemanticType, its record is looked up
 * from the given scope, and the text stays as it is unless one of the tests calls for the longer
 * spelling. Parameters take the same path first and may then get a holder type instead.
 */
#include "semantic/statements/type_symbols.h"

#include "frontend/ast.h"
#include "registry/module_namespaces.h"
#include "semantic/compilation_model.h"
#include "semantic/owned_values.h"
#include "semantic/scoped_lookup.h"
#include "semantic/type_predicates.h"
#include "semantic/type_text_utilities.h"

namespace ZOQ::Compiler {

namespace {

// Looks through nested arrays: in an array of arrays of const int the outer element is not const
// but the inner one is, so the answer is true. Const on the outermost array itself does not count.
bool has_const_element(const SemanticType& type) {
    return type.is_array && type.element && (type.element->is_const || has_const_element(*type.element));
}

} // namespace

void resolve_type_symbol(std::string& text, const std::string& alternative, const std::string& scope,
                         const CompilationModel& model) {
    const SemanticType type = resolve_type_text(alternative.empty() ? text : alternative);
    // A handle to a const object holds the const inside; a ref (also an element) is a handle by itself.
    // A weak reference written with "@" is the weak reference itself.
    const bool weak_handle = text.find("zoq_handle<::weakref<") != std::string::npos ||
                             text.find("zoq_handle<::const_weakref<") != std::string::npos;
    // These types are rewritten even when the model has no record of them, so the test must come
    // before the null check below.
    if (has_const_element(type) || type.name == "ref" || weak_handle ||
        points_at_const_object(type, lookup_scoped_name(model, type.name, scope))) {
        text = cpp_type_spelling(type, model, scope);
        return;
    }
    const ClassInfo* record = lookup_scoped_name(model, type.name, scope);
    if (!record) {
        // A template instance of a type with a C++ name of its own is spelled from the records.
        bool renamed = false;
        // Called for `renamed` alone; the text it returns is not used.
        template_instance_cpp_text(type.name, model, scope, &renamed);
        if (renamed) text = cpp_type_spelling(type, model, scope);
        return;
    }
    const std::string space = name_scope(record->name);
    const bool rewrite = !record->plugin_name.empty() || record->implicit_handle || space != mangle_namespace(space) ||
                         !record->cpp_name.empty() || (record->is_funcdef && type.is_const && type.is_handle) ||
                         record->name.find("::") != std::string::npos || type.name.starts_with("::");
    if (rewrite) text = cpp_type_spelling(type, model, scope);
}

void resolve_type_symbol(SharedName& text, const std::string& alternative, const std::string& scope,
                         const CompilationModel& model) {
    std::string value = text;
    resolve_type_symbol(value, alternative, scope, model);
    // Assigned only on a change, so an unchanged name is left untouched.
    if (value != text.str()) text = std::move(value);
}

void resolve_parameter_type(Parameter& parameter, const std::string& scope, const CompilationModel& model) {
    resolve_type_symbol(parameter.type_text, parameter.type_script, scope, model);
    // Resolved after the rewrite, so without a script text it is the rewritten text that is read.
    const SemanticType type =
        resolve_type_text(parameter.type_script.empty() ? parameter.type_text : parameter.type_script);
    const std::string holder = owned_value_type_text(type, scope, model);
    // An empty holder keeps the text from above. The holder replaces the whole text, so the const
    // has to be put in front again.
    if (!holder.empty()) parameter.type_text = type.is_const ? "const " + holder : holder;
}

const ClassInfo* lambda_target_funcdef(const Expr* expression, const SemanticType& type,
                                       const CompilationModel& model) {
    // Only a handle `F@` can take a lambda; a plain `F` or an array of such handles gives null.
    if (!node_cast<const LambdaExpr>(expression) || !type.is_handle || type.is_array) return nullptr;
    const ClassInfo* record = lookup_scoped_name(model, type.name, "");
    return record && record->is_funcdef ? record : nullptr;
}

} // namespace ZOQ::Compiler
