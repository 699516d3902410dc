#include "backend/variable_emitter.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "backend/binary_emitter.h"
#include "backend/expression_emitter.h"
#include "backend/generation_context.h"
#include "backend/missing_ir.h"
#include "backend/property_emitter.h"
#include "backend/protected_literals.h"
#include "frontend/cpp_identifier.h"
#include "registry/module_namespaces.h"
#include "semantic/cpp_names.h"
#include "semantic/scoped_lookup.h"

namespace ZOQ::Compiler {
namespace {

size_t argument_count(const IrStatement& variable) {
    if (variable.has_initializer) return 0;
    return variable.expressions.size();
}

std::string joined_arguments(const IrStatement& variable, GenerationContext& context) {
    std::string text;
    for (size_t i = 0; i < argument_count(variable); ++i)
        text += (i ? ", " : "") + emit_constructor_argument(variable, i, context);
    for (const std::string& value : variable.default_arguments) text += ", " + value;
    return text;
}

std::string owned_type(const IrStatement& variable) { return "::zoq_owned_value<" + variable.type_text + ">"; }
std::string plain_type(const IrStatement& variable) { return "::std::remove_cv_t<" + variable.type_text + ">"; }

// Two or more constructor arguments run from the last to the first where the order can show: one
// of them changes state or is converted on the way.
bool ordered_arguments(const IrStatement& variable) {
    const size_t count = argument_count(variable);
    if (count < 2) return false;
    for (size_t i = 0; i < count; ++i)
        if (changes_state(variable.expressions[i]) ||
            (i < variable.argument_wrappers.size() && !variable.argument_wrappers[i].empty()))
            return true;
    return false;
}

// `type` constructed from `head` (when not empty), the constructor arguments, evaluated from the
// last to the first, and the engine defaults.
std::string reversed_construction(const std::string& type, const std::string& head, const IrStatement& variable,
                                  GenerationContext& context) {
    std::string list;
    for (size_t i = argument_count(variable); i-- > 0;)
        list += emit_constructor_argument(variable, i, context) + (i ? ", " : "");
    std::string arguments =
        (head.empty() ? "" : head + ", ") + "std::forward<decltype(zoq_arguments)>(zoq_arguments)...";
    for (const std::string& value : variable.default_arguments) arguments += ", " + value;
    return emit_reversed_call(list, "[](auto&&... zoq_arguments) { return " + type + "(" + arguments + "); }");
}

// "std::in_place, a, b" for constructor arguments into owned storage.
std::string in_place_arguments(const IrStatement& variable, GenerationContext& context) {
    if (ordered_arguments(variable))
        return reversed_construction(owned_type(variable), "std::in_place", variable, context);
    std::string text = "std::in_place";
    for (size_t i = 0; i < argument_count(variable); ++i)
        text += ", " + emit_constructor_argument(variable, i, context);
    for (const std::string& value : variable.default_arguments) text += ", " + value;
    return text;
}

// A string initialised from a number or a bool takes its text through assignment.
bool string_from_primitive(const IrStatement& variable) {
    const IRTypeRef& type = variable.type;
    const IRTypeRef& value = variable.expressions[0].type;
    return type.name == "string" && !type.is_handle && !type.is_array && !value.is_handle && !value.is_array &&
           value.name != "void" && is_primitive_type_name(value.name) &&
           !(variable.expressions[0].kind == ir_index && is_string_element_access(variable.expressions[0]));
}

// Initializer, constructor arguments or nothing, as the value of a plain variable.
std::string plain_value(const IrStatement& variable, GenerationContext& context) {
    if (variable.has_initializer) {
        std::string initializer = emit_local_initializer(variable, context);
        if (variable.assignment_initialize || string_from_primitive(variable))
            return "::zoq_assignment_initialize<" + variable.type_text + ">(" + initializer + ")";
        return initializer;
    }
    if (ordered_arguments(variable)) return reversed_construction(plain_type(variable), "", variable, context);
    if (argument_count(variable) > 0) return plain_type(variable) + "(" + joined_arguments(variable, context) + ")";
    return {};
}

// The initializer of an owned value; one made by assignment is marked for the SDK, and one that
// must run after the default construction is handed over unevaluated.
std::string owned_initializer(const IrStatement& variable, GenerationContext& context) {
    const std::string initializer = emit_local_initializer(variable, context);
    if (variable.default_constructed_first)
        return "::zoq_default_first, [&]() -> decltype(auto) { return " + initializer + "; }";
    return variable.assigned_from_other ? "::zoq_assigned_value, " + initializer : initializer;
}

std::string initializer_or_arguments(const IrStatement& variable, GenerationContext& context) {
    return variable.has_initializer ? emit_local_initializer(variable, context) : joined_arguments(variable, context);
}

std::string initializer_function(const std::string& type, const std::string& value) {
    return " = []() noexcept -> " + type +
           " { ::ZOQ_NativeExecution::entry zoq_initializer_entry; zoq_initializer_entry.require_admitted(); "
           "::zoq_global_initialization_barrier(); return " +
           value + "; }();";
}

std::string member_name(const IrStatement& field) { return "this->" + to_cpp_identifier(field.text); }

} // namespace

// The analysis spells references to globals the same way.
std::string global_cpp_name(const IrStatement& variable) {
    if (!variable.is_global) return to_cpp_identifier(variable.text);
    return variable.cpp_name.empty() ? global_variable_cpp_name(variable.text) : variable.cpp_name;
}

std::string emit_template_factory(const IrStatement& variable, const std::string& value_type,
                                  GenerationContext& context) {
    return "::zoq_native_template_factory<" + value_type + ">(" +
           emit_protected_literal("\"" + variable.factory_declaration + "\"", context) + ")(";
}

std::string emit_global_declaration(const IrStatement& variable) {
    const std::string type = variable.variable_owned ? owned_type(variable) : variable.type_text;
    return "extern " + type + " " + global_cpp_name(variable) + ";";
}

std::string emit_global_release(const std::string& path, const IrStatement& variable) {
    const std::string qualifier = path.empty() ? "" : mangle_namespace(to_cpp_identifier(path)) + "::";
    return " ::zoq_release_global(::" + qualifier + global_cpp_name(variable) + ");";
}

// An initialiser outside a statement holds the temporaries it keeps under a guard of its own.
std::string emit_global_definition(const IrStatement& variable, GenerationContext& context) {
    const FullExpressionScope scope(context);
    const std::string name = global_cpp_name(variable);
    const bool factory = !variable.factory_declaration.empty();
    if (variable.owned) {
        const std::string owned = owned_type(variable);
        // The factory places its arguments itself: no "std::in_place" in front of them.
        if (factory)
            return owned + " " + name + " = " +
                   scope.guarded(emit_template_factory(variable, owned, context) +
                                 initializer_or_arguments(variable, context) + ")") +
                   ";";
        std::string body;
        if (variable.has_initializer)
            body = owned_initializer(variable, context);
        else if (argument_count(variable) > 0)
            body = in_place_arguments(variable, context);
        const std::string value = owned + "{" + body + "}";
        if (variable.is_global) return owned + " " + name + initializer_function(owned, scope.guarded(value));
        return owned + " " + name + (scope.keeps_temporaries() ? " = " + scope.guarded(value) : "{" + body + "}") + ";";
    }
    std::string text = variable.type_text + " " + name;
    if (factory)
        return text + " = " +
               scope.guarded(emit_template_factory(variable, plain_type(variable), context) +
                             initializer_or_arguments(variable, context) + ")") +
               ";";
    if (variable.is_global && !variable.folded_initializer.empty())
        return text + " = " + variable.folded_initializer + ";";
    const std::string value = plain_value(variable, context);
    const bool plain =
        !variable.is_global || variable.direct_initialization ||
        (variable.type_text.starts_with("const ") && variable.has_initializer && variable.initializer_is_literal);
    if (plain) return text + (value.empty() ? "{}" : " = " + scope.guarded(value)) + ";";
    return text +
           initializer_function(variable.type_text, value.empty() ? variable.type_text + "{}" : scope.guarded(value));
}

std::string emit_field_declaration(const IrStatement& field) {
    const std::string name = to_cpp_identifier(field.text);
    if (field.owned) return owned_type(field) + " " + name + "{::zoq_empty_field};";
    return field.type_text + " " + name + "{};";
}

std::string emit_field_copy(const IrStatement& field) {
    const std::string name = to_cpp_identifier(field.text);
    if (field.owned) return "this->" + name + ".zoq_initialize(" + owned_type(field) + "(other." + name + "));";
    return "this->" + name + " = other." + name + ";";
}

std::string emit_field_initializer(const IrStatement& field, FieldPhase phase, const std::string& phase_text,
                                   GenerationContext& context) {
    const bool explicit_field = field.has_initializer || field.has_arguments();
    if ((phase == FieldPhase::explicit_phase) != explicit_field) return {};
    const FullExpressionScope scope(context);
    const std::string member = member_name(field);
    const bool factory = !field.factory_declaration.empty();
    if (field.owned) {
        const std::string owned = owned_type(field);
        std::string value;
        if (factory)
            value = emit_template_factory(field, owned, context) + initializer_or_arguments(field, context) + ")";
        else if (field.has_initializer)
            value = field.adopt_initializer ? owned + "::zoq_adopt(" + emit_local_initializer(field, context) + ")"
                                            : owned + "{" + owned_initializer(field, context) + "}";
        else if (explicit_field)
            value = owned + "{" + in_place_arguments(field, context) + "}";
        else
            return "::zoq_default_field<" + phase_text + ">(" + member + ");";
        return member + ".zoq_initialize(" + scope.guarded(value) + ");";
    }
    if (!explicit_field) {
        if (!factory) return {};
        return member + " = " + emit_template_factory(field, plain_type(field), context) + ");";
    }
    if (factory)
        return member + " = " +
               scope.guarded(emit_template_factory(field, plain_type(field), context) +
                             initializer_or_arguments(field, context) + ")") +
               ";";
    return member + " = " + scope.guarded(plain_value(field, context)) + ";";
}

std::string emit_local_initializer(const IrStatement& variable, GenerationContext& context) {
    if (variable.expressions.empty()) throw_missing_ir("initializer of " + variable.text);
    std::string text = emit_operand_text(variable.expressions[0], context);
    return variable.reference_initialize ? "::zoq_ref_initialize(" + text + ")" : text;
}

std::string emit_constructor_argument(const IrStatement& variable, size_t argument, GenerationContext& context) {
    const size_t position = argument + (variable.has_initializer ? 1 : 0);
    if (position >= variable.expressions.size()) throw_missing_ir("constructor argument of " + variable.text);
    std::string value = emit_value_text(variable.expressions[position], context);
    if (argument < variable.argument_wrappers.size() && !variable.argument_wrappers[argument].empty())
        return variable.argument_wrappers[argument] + "(" + value + ")";
    return value;
}

std::string emit_local_variable(const IrStatement& variable, GenerationContext& context) {
    const std::string name = to_cpp_identifier(variable.text);
    const bool factory = !variable.factory_declaration.empty();
    if (variable.owned) {
        const std::string owned = owned_type(variable);
        if (factory)
            return owned + " " + name + " = " + emit_template_factory(variable, owned, context) +
                   initializer_or_arguments(variable, context) + ");";
        std::string text = owned + " " + name + "{";
        if (variable.has_initializer)
            text += owned_initializer(variable, context);
        else if (argument_count(variable) > 0)
            text += in_place_arguments(variable, context);
        return text + "};";
    }
    std::string text = variable.type_text + " " + name;
    if (factory)
        return text + " = " + emit_template_factory(variable, plain_type(variable), context) +
               initializer_or_arguments(variable, context) + ");";
    const std::string value = plain_value(variable, context);
    return text + (value.empty() ? "{}" : " = " + value) + ";";
}

} // namespace ZOQ::Compiler
