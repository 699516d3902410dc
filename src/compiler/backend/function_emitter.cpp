#include "backend/function_emitter.h"

#include <algorithm>

#include "backend/cpp_backend.h"
#include "backend/cpp_string_literal.h"
#include "backend/expression_emitter.h"
#include "backend/generation_context.h"
#include "backend/line_mapping.h"
#include "backend/number_bodies.h"
#include "backend/program_declarations.h"
#include "backend/statement_emitter.h"
#include "backend/variable_emitter.h"
#include "frontend/cpp_identifier.h"
#include "semantic/native_statement_cues.h"

namespace ZOQ::Compiler {
namespace {

constexpr std::string_view owned_prefix = "::zoq_owned_value<";

std::string without_const(const std::string& type) { return type.starts_with("const ") ? type.substr(6) : type; }

bool is_owned_type(const std::string& type) { return type.size() > 17 && type.starts_with(owned_prefix); }

std::string default_text(const LoweredParameter& parameter, GenerationContext& context) {
    const bool outside_body = context.outside_body;
    context.outside_body = true;
    const std::string value = emit_value_text(parameter.default_value, context);
    context.outside_body = outside_body;
    const std::string type = without_const(parameter.cpp_type);
    if (is_owned_type(type)) return " = " + type + "(" + value + ")";
    if (!parameter.cpp_type.ends_with("&") || parameter.cpp_type.starts_with("const")) return " = " + value;
    std::string base = parameter.cpp_type;
    while (!base.empty() && (base.back() == '&' || base.back() == ' ')) base.pop_back();
    // An output reference is written, never read: a variable given as its default is written, a
    // read-only one (which no call may leave it to) gives way to a place of its own.
    if (value.empty() || value == "{}" ||
        (parameter.declared_type.ends_with("&out") && parameter.default_value.type.is_const))
        return " = zoq_default_ref<" + base + ">()";
    return " = ::zoq_as_place<" + base + ">(" + value + ")";
}

std::string function_cpp_name(const IrFunction& function) {
    // The script's main (not one of a namespace) is defined beside the program's own main.
    if (function.name == "main" && function.qualified_name.find("::") == std::string::npos) return "zoq_main";
    return function.cpp_name.empty() ? to_cpp_identifier(function.name) : function.cpp_name;
}

std::string import_definition(const IrFunction& function) {
    std::string declarations, types, arguments;
    for (size_t i = 0; i < function.parameters.size(); ++i) {
        const std::string& type = function.parameters[i].cpp_type;
        const std::string argument = "zoq_import_argument_" + std::to_string(i);
        declarations += (i ? ", " : "") + type + " " + argument;
        types += (i ? ", " : "") + type;
        arguments += ", " + argument;
    }
    return function.return_type + " " + function_cpp_name(function) + "(" + declarations +
           ") {\n    return ::ZOQ_Scripting_Internal::program_import<" + function.return_type + "(" + types +
           ")>::call(" + std::to_string(function.import_index) + "u" + arguments + ");\n}";
}

// The by-value owned parameters that the body releases when it returns.
std::string parameter_release(const IrFunction& function) {
    std::string names;
    for (const LoweredParameter& parameter : function.parameters) {
        const std::string type = without_const(parameter.cpp_type);
        if (parameter.name.empty() || !is_owned_type(type) || type.ends_with(", true>")) continue;
        names += (names.empty() ? "" : ", ") + to_cpp_identifier(parameter.name);
    }
    return names.empty() ? "" : " ::zoq_parameter_release zoq_parameter_release_guard(" + names + ");";
}

// The function scope, with the texts of the scope opened in a numeric recursion's entry point.
std::string function_scope(const IrFunction& function, GenerationContext& context) {
    const bool profiled = !function.stack_profile.empty();
    std::string text = " ::zoq_function_scope zoq_function_scope_guard(" +
                       cpp_string_literal(function.scope_declaration, context) + ", " +
                       cpp_string_literal(function.scope_brief, context) + ", " +
                       cpp_string_literal(function.scope_file, context) + ", " + (function.internal ? "false" : "true");
    if (!function.constructor_type.empty())
        text += ", &typeid(" + function.constructor_type + ")";
    else if (profiled)
        text += ", nullptr";
    if (profiled) text += ", 0, 0, &::" + function.stack_profile;
    return text + ");";
}

std::string scope_guard(const IrFunction& function, GenerationContext& context) {
    std::string text = context.recursion ? " ::zoq_recursion_frame zoq_function_scope_guard(zoq_record, zoq_remaining);"
                                         : function_scope(function, context);
    if (function.cues)
        text += " ZOQ_NATIVE_STATEMENT_TICK(zoq_function_scope_guard, " + std::to_string(function.cues->entry_line) +
                ", " + std::to_string(function.cues->entry_column) + "); " +
                emit_statement_ticks(function.cues, 4, TickForm::statement, context);
    return text;
}

// A native body starts at its script column, and the text after its first "{" goes back to its
// script column after the inserted guards, so the C++ compiler's columns are the script's.
std::string native_body_text(const IrFunction& function, std::string body, size_t brace, size_t inserted) {
    const size_t column = size_t(std::max(function.body.column, 1));
    if (inserted > 0 && body.find('\n') > brace)
        body.insert(brace + 1 + inserted, function.native_line_directive + std::string(column + brace, ' '));
    return function.native_line_directive + std::string(column - 1, ' ') + body;
}

// The body text from the statement text `body` with its guards inserted.
std::string guarded_body(const IrFunction& function, std::string body, GenerationContext& context) {
    std::string resets;
    for (const LoweredParameter& parameter : function.parameters)
        if (!parameter.name.empty() && parameter.declared_type.ends_with("&out"))
            resets += " ::zoq_reset_out(" + to_cpp_identifier(parameter.name) + ");";
    const size_t brace = function.native_body ? first_code_brace(body) : body.find('{');
    const bool guarded = !function.scope_declaration.empty() && brace != std::string::npos;
    std::string inserted = resets;
    if (guarded) {
        if (!function.native_body) inserted = parameter_release(function) + inserted;
        inserted = scope_guard(function, context) + inserted;
    }
    if (brace != std::string::npos) body.insert(brace + 1, inserted);
    if (guarded) body.insert(body.rfind('}'), emit_statement_ticks(function.cues, 5, TickForm::statement, context));
    return function.native_body ? native_body_text(function, std::move(body), brace, inserted.size()) : body;
}

std::string class_cpp_name(const IrFunction& function, const ClassDeclaration& owner) {
    return function.class_cpp_name.empty() ? owner.cpp_name : function.class_cpp_name;
}

std::string constructor_definition(IrFunction& function, const ClassDeclaration& owner, const std::string& prefix,
                                   GenerationContext& context) {
    const std::string name = class_cpp_name(function, owner);
    const std::string arguments = forwarded_arguments(function.parameters);
    const std::string parameters = emit_parameter_list(function.parameters, false, context);
    // A value parameter is moved on, so the forwarding constructor holds it without const.
    std::vector<LoweredParameter> moved = function.parameters;
    for (LoweredParameter& parameter : moved)
        if (parameter.cpp_type.starts_with("const ") && parameter.cpp_type.find('&') == std::string::npos)
            parameter.cpp_type.erase(0, 6);
    // The class's alias, since a parameter may be named like the class.
    const std::string self = owner.is_internal ? name : "__zoq_script_type";
    std::string text = prefix + name + "::" + name + "(" + emit_parameter_list(moved, false, context) + ") : " + self +
                       "(__zoq_base_construct_tag{}) {\n        this->__zoq_construct(" + arguments + ");\n    }\n\n";
    text += prefix + "void " + name + "::__zoq_construct(" + parameters + ") {\n";
    text += emit_constructor_field_init(function, owner, false, context);
    if (function.construct_base) text += "        this->" + function.base_class_cpp_name + "::__zoq_construct();\n";
    if (function.init_explicit_fields) text += emit_constructor_field_init(function, owner, true, context);
    return text + "        " + emit_function_body(function, context) + "\n    }";
}

std::string destructor_definition(IrFunction& function, const ClassDeclaration& owner, const std::string& prefix,
                                  GenerationContext& context) {
    const std::string name = class_cpp_name(function, owner);
    std::string text = prefix + name + "::~" + name +
                       "() { if (!this->zoq_source_finalized) { this->zoq_source_finalized = true; "
                       "::ZOQ_NativeExecution::finalize_source_chain(*this); } }\n\n";
    text += prefix + "void " + name + "::__zoq_finalize() { ::ZOQ_NativeExecution::finalize_source_object([&]() " +
            emit_function_body(function, context) + ");";
    if (!function.base_class_cpp_name.empty()) text += " this->" + function.base_class_cpp_name + "::__zoq_finalize();";
    return text + " }";
}

} // namespace

size_t first_code_brace(const std::string& text) {
    for (size_t at = 0; at < text.size(); ++at) {
        const char c = text[at];
        if (c == '{') return at;
        if (c == '/' && at + 1 < text.size() && text[at + 1] == '/') {
            at = text.find('\n', at);
            if (at == std::string::npos) return at;
        } else if (c == '/' && at + 1 < text.size() && text[at + 1] == '*') {
            at = text.find("*/", at + 2);
            if (at == std::string::npos) return at;
            ++at;
        } else if (c == '"' || c == '\'') {
            for (++at; at < text.size() && text[at] != c; ++at)
                if (text[at] == '\\') ++at;
            if (at >= text.size()) return std::string::npos;
        }
    }
    return std::string::npos;
}

std::string forwarded_arguments(const std::vector<LoweredParameter>& parameters) {
    std::string arguments;
    for (const LoweredParameter& parameter : parameters) {
        const std::string argument = to_cpp_identifier(parameter.name);
        arguments += (arguments.empty() ? "" : ", ") +
                     (parameter.cpp_type.find('&') != std::string::npos ? argument : "std::move(" + argument + ")");
    }
    return arguments;
}

std::string emit_parameter_list(const std::vector<LoweredParameter>& parameters, bool with_defaults,
                                GenerationContext& context) {
    std::string text;
    for (const LoweredParameter& parameter : parameters) {
        if (!text.empty()) text += ", ";
        text += parameter.cpp_type + " " + to_cpp_identifier(parameter.name);
        // A default whose analysis failed is not lowered; the declaration goes without it.
        if (with_defaults && parameter.has_default && is_supported_expression(parameter.default_value))
            text += default_text(parameter, context);
    }
    return text;
}

std::string emit_function_forward_declaration(const IrFunction& function, bool with_defaults,
                                              GenerationContext& context) {
    if (function.is_method || function.is_virtual || function.is_abstract) return "";
    return function.return_type + " " + function_cpp_name(function) + "(" +
           emit_parameter_list(function.parameters, with_defaults, context) + ");";
}

// A numeric recursion: its body beside the entry point, which opens the function scope and runs the
// body as the scope's first level.
std::string recursion_definition(IrFunction& function, const NumericRecursion& recursion, GenerationContext& context) {
    const std::string parameters = emit_parameter_list(function.parameters, false, context);
    std::string arguments;
    for (const LoweredParameter& parameter : function.parameters) arguments += to_cpp_identifier(parameter.name) + ", ";
    const std::string body_head = "static " + function.return_type + " " + recursion.body_name + "(" + parameters +
                                  (parameters.empty() ? "" : ", ") +
                                  "::ZOQ_NativeExecution::frame_record* zoq_record, int zoq_remaining)";
    std::string body;
    {
        const NumericRecursion* saved = context.recursion;
        context.recursion = &recursion;
        body = emit_function_body(function, context);
        context.recursion = saved;
    }
    const std::string line =
        recursion.line != 0 ? " zoq_function_scope_guard.location(" + std::to_string(recursion.line) + ", 0);" : "";
    return body_head + ";\n" + source_function_attribute + function.return_type + " " + function_cpp_name(function) +
           "(" + parameters + ") {" + function_scope(function, context) + line + " return " + recursion.body_name +
           "(" + arguments +
           "&zoq_function_scope_guard.record, "
           "::zoq_recursion_frame::remaining_below(zoq_function_scope_guard.record)); }\n" +
           body_head + " " + body;
}

std::string emit_function_declaration(IrFunction& function, GenerationContext& context) {
    if (function.provided_by_library) return "";
    if (context.numeric_recursions && !function.is_method) {
        const auto found = context.numeric_recursions->find(&function);
        if (found != context.numeric_recursions->end()) return recursion_definition(function, found->second, context);
    }
    std::string text = function.has_definition && !function.is_abstract ? source_function_attribute : "";
    if (function.is_import) return text + import_definition(function);
    if (function.is_virtual) text += "virtual ";
    const bool with_defaults = function.is_method || !function.has_definition;
    text += function.return_type + " " + function_cpp_name(function) + "(" +
            emit_parameter_list(function.parameters, with_defaults, context) + ")";
    if (function.is_const) text += " const";
    text += " ";
    if (function.has_definition) return text + emit_function_body(function, context);
    return text + (function.is_abstract ? "= 0;" : ";");
}

std::string emit_function_body(IrFunction& function, GenerationContext& context) {
    if (context.emission_key != 0 && context.emission_key == function.body_cache_key) return function.body_text;
    std::string text;
    {
        BodySwitches switches(context);
        context.frame_variable = "zoq_function_scope_guard";
        context.line_mapping = !function.scope_declaration.empty();
        context.stack_profile = !function.stack_profile.empty();
        std::string body = emit_statement(function.body, context);
        if (!function.native_body) compact_line_directives(body);
        text = with_generated_resume(guarded_body(function, std::move(body), context));
    }
    function.body_text = text;
    function.body_cache_key = context.emission_key;
    return text;
}

std::string emit_method_definition(IrFunction& function, const ClassDeclaration& owner, GenerationContext& context) {
    if (!function.has_definition || function.is_abstract) return "";
    const std::string prefix = std::string(source_function_attribute) + (context.unit_definitions ? "" : "inline ");
    if (function.name == owner.name) return constructor_definition(function, owner, prefix, context);
    if (function.name.starts_with("~")) return destructor_definition(function, owner, prefix, context);
    const std::string method =
        function.cpp_method_name.empty() ? to_cpp_identifier(function.name) : function.cpp_method_name;
    return prefix + function.return_type + " " + class_cpp_name(function, owner) + "::" + method + "(" +
           emit_parameter_list(function.parameters, false, context) + ")" + (function.is_const ? " const" : "") + " " +
           emit_function_body(function, context);
}

std::string emit_class_method_definitions(const ClassDeclaration& owner, GenerationContext& context) {
    if (owner.declarations_only) return "";
    std::string text;
    for (const ClassMember& member : owner.members) {
        if (!member.method || !member.method->has_definition || member.method->is_abstract) continue;
        const std::string definition = emit_method_definition(*member.method, owner, context);
        if (!definition.empty()) text += definition + "\n\n";
    }
    return text;
}

std::string emit_constructor_field_init(const IrFunction& constructor, const ClassDeclaration& owner,
                                        bool explicit_fields, GenerationContext& context) {
    if (constructor.skipped_fields.empty())
        return explicit_fields ? "        this->__zoq_init_explicit_fields();\n"
                               : "        this->__zoq_init_default_fields();\n";
    const FieldPhase phase = explicit_fields ? FieldPhase::explicit_phase : FieldPhase::default_phase;
    std::string text;
    for (const ClassMember& member : owner.members) {
        for (const IrStatement* field : member.fields) {
            const auto& skipped = constructor.skipped_fields;
            if (std::find(skipped.begin(), skipped.end(), field->text) != skipped.end()) continue;
            const std::string line = emit_field_initializer(*field, phase, "0", context);
            if (!line.empty()) text += "        " + line + "\n";
        }
    }
    return text;
}

} // namespace ZOQ::Compiler
