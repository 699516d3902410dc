#include <string>

#include "frontend/ast.h"
#include "registry/api_member_metadata.h"
#include "semantic/analysis_context.h"
#include "semantic/call_utilities.h"
#include "semantic/compilation_model.h"
#include "semantic/conversion_cost.h"
#include "semantic/conversion_operators.h"
#include "semantic/expressions/expression_compiler.h"
#include "semantic/expressions/expression_forms.h"
#include "semantic/expressions/identifier_text.h"
#include "semantic/scoped_lookup.h"
#include "semantic/script_type_name.h"
#include "semantic/shared_code.h"
#include "semantic/statements/type_symbols.h"
#include "semantic/type_predicates.h"
#include "semantic/type_text_utilities.h"

namespace ZOQ::Compiler {
namespace {

constexpr int32_t target_offset = 5; // the target type follows "cast<"

bool is_api_value_object(const ClassInfo* record) { return record && record->is_api && record->is_value_object; }

// An array, dictionary, any or grid casts only to its own type: an array not to one of other
// elements, none to any other object type.
bool is_foreign_container_cast(const ExprResult& operand, const SemanticType& target_type) {
    if (!operand.has_type) return false;
    if (operand.type.is_array && target_type.is_array)
        return script_type_name(element_type(operand.type)) != script_type_name(element_type(target_type));
    if (!operand.type.is_array && !is_builtin_object_name(operand.type.name)) return false;
    return target_type.is_handle &&
           (target_type.is_array != operand.type.is_array || target_type.name != operand.type.name);
}

// A class, interface, dictionary, any or grid: a const one is reached through a const handle.
bool is_object_target(const SemanticType& type, const ClassInfo* target) {
    return !type.is_array &&
           ((target && (target->is_class || target->is_interface)) || is_builtin_object_name(type.name));
}

// cast<T>(x) through a method that gives a const handle, which no handle to a non-const T takes.
void refuse_const_cast_result(const AnalysisContext& context, const CastExpr& cast, const FunctionInfo& method,
                              CompilationModel& model) {
    SemanticType given = method.return_type, wanted = method.return_type;
    given.reference = wanted.reference = reference_none;
    wanted.is_const = false;
    const std::string file = context_file(context);
    report_error(model, file, cast.line, cast.column,
                 "Can't implicitly convert from '" + script_type_name(given) + "&' to '" + script_type_name(wanted) +
                     "'.");
    report_error(model, file, cast.line, cast.column,
                 "No conversion from '" + script_type_name(given) + "' to '" + script_type_name(wanted) +
                     "' available.");
}

} // namespace

ExprResult compile_cast(AnalysisContext& context, CastExpr& cast, ScopeStack& scopes, const std::string& scope,
                        CompilationModel& model) {
    ExprResult result;
    result.type = resolve_type_text(cast.target_script.empty() ? cast.target_type : cast.target_script);
    check_shared_type_use(context, result.type, scope, {cast.line, cast.column}, model);
    const ExprResult operand = compile_expression(context, cast.operand.get(), scopes, scope, model);
    result.has_type = true;
    cast.cpp_type_text = cast.target_type;
    resolve_type_symbol(cast.cpp_type_text, cast.target_script, scope, model);

    const ClassInfo* target = lookup_scoped_name(model, result.type.name, scope);
    const bool from_handle =
        operand.has_type && operand.type.is_handle && target && (target->is_class || target->is_interface);
    if (!result.type.is_handle &&
        (is_object_value_type(result.type, scope, model) || from_handle || (target && target->is_interface))) {
        result.type.is_handle = true;
        // A cast of a const array or object, or of a handle to one, gives a handle to a const one.
        const bool read_only = operand.has_type && operand.type.is_const &&
                               ((operand.type.is_array && result.type.is_array) ||
                                (is_object_target(result.type, target) && !operand.type.is_array));
        const bool made_const = read_only && !result.type.is_const;
        result.type.is_const = result.type.is_const || read_only;
        cast.cpp_type_text = "zoq_handle<" + std::string(made_const ? "const " : "") + cast.cpp_type_text + ">";
    }
    // A cast to a handle written with "@" gives a handle to a non-const object, which a const one
    // does not give.
    else if (is_object_target(result.type, target) && !result.type.is_const && operand.has_type &&
             operand.type.is_const && !operand.type.is_array) {
        SemanticType object = result.type;
        object.is_handle = false;
        object.is_const = true;
        report_error(model, context_file(context), cast.line, cast.column,
                     "Can't implicitly convert from '" + script_type_name(object) +
                         (operand.type.is_handle ? "@&" : "&") + "' to '" + script_type_name(result.type) + "'.");
    }
    // An array or engine container value cast to a handle of its type gives a handle to its own storage.
    if (result.type.is_handle && operand.has_type && !operand.type.is_handle &&
        (operand.type.is_array ? result.type.is_array : is_builtin_object_name(operand.type.name)) &&
        !is_foreign_container_cast(operand, result.type))
        share_value_into_handle(cast.operand.get(), result.type, model);
    // A handle of an unrelated class is cast through the operand's opCast or opImplCast method.
    std::string method;
    const bool to_class_handle = operand.has_type && result.type.is_handle && !result.type.is_array && target &&
                                 (target->is_class || target->is_interface);
    if (const FunctionInfo* found =
            to_class_handle ? find_cast_method(operand.type, result.type, model, true, &method) : nullptr) {
        cast.operand->annotate().implicit_cast_method = method;
        if (found->return_type.is_const && !result.type.is_const)
            refuse_const_cast_result(context, cast, *found, model);
    }
    // A function handle's C++ type is a handle already.
    if (target && target->is_funcdef) result.type.is_handle = true;
    // A function name is cast only to the handle of a funcdef that it matches.
    const auto* name = node_cast<const IdentifierExpr>(cast.operand.get());
    const bool function_name = name && names_any_function(name, operand, model, scope);
    if (function_name && !(target && target->is_funcdef &&
                           matches_funcdef(model, operand.symbol.empty() ? name->name : operand.symbol, *target)))
        report_error(model, context_file(context), cast.line, cast.column,
                     "No conversion from '$func@const' to '" + script_type_name(result.type) + "' available.");
    if (is_foreign_container_cast(operand, result.type)) {
        // A global is shown without its reference; a const array gives a const handle.
        SemanticType source = operand.type, into = result.type;
        source.reference = reference_none;
        into.is_const = into.is_const || source.is_const;
        report_error(model, context_file(context), cast.line, cast.column,
                     "No conversion from '" + script_type_name(source) + (operand.kind == symbol_global ? "" : "&") +
                         "' to '" + script_type_name(into) + "' available.");
    }
    // A weak reference casts to a handle of its own type only, never to an array.
    if (operand.has_type && weak_reference_target(operand.type) && result.type.is_handle &&
        (result.type.is_array || conversion_cost(operand, result.type, model) < 0))
        report_error(model, context_file(context), cast.line, cast.column,
                     "No conversion from '" + script_type_name(operand.type) + "' to '" +
                         script_type_name(result.type) + "' available.");
    if (from_handle && is_api_value_object(target) &&
        is_api_value_object(lookup_scoped_name(model, operand.type.name, scope)) &&
        !api_type_has_conversion(operand.type.name, target->name, operand.type.is_const, result.type.is_const)) {
        std::string source = condition_type_text(operand);
        if (source.empty()) source = script_type_name(operand.type) + "&";
        report_error(model, context_file(context), cast.line, cast.column,
                     "No conversion from '" + source + "' to '" + script_type_name(result.type) + "' available.");
    }
    // A handle cast takes a handle: a number, enum value, bool, string or call without a value has none
    // to give.
    const bool object_target = result.type.is_array || (!is_primitive_type_name(result.type.name) &&
                                                        !(target && (target->is_enum || is_api_value_object(target))));
    const bool plain_operand = is_primitive_or_string_value(operand) ||
                               (operand.has_type && !operand.type.is_handle && !operand.type.is_array &&
                                (is_enum_type(operand.type, model) || (operand.type.name == "void" && !function_name)));
    if (plain_operand && object_target && result.type.is_handle) {
        // A string global or parameter is shown as the reference it is, and its const carries over.
        SemanticType source = operand.type, into = result.type;
        const bool referred =
            source.name == "string" && (operand.kind == symbol_global || operand.kind == symbol_parameter);
        source.reference = reference_none;
        into.is_const = into.is_const || (referred && source.is_const);
        report_error(model, context_file(context), cast.line, cast.column,
                     "No conversion from '" + script_type_name(source) + (referred ? "&" : "") + "' to '" +
                         script_type_name(into) + "' available.");
    }
    // A function handle is no object of a class, an interface or an engine type.
    const ClassInfo* operand_record = operand.has_type ? lookup_scoped_name(model, operand.type.name, scope) : nullptr;
    if (operand_record && operand_record->is_funcdef && operand.type.is_handle && !operand.type.is_array &&
        ((object_target && result.type.is_handle) || result.type.name == "ref") && !(target && target->is_funcdef))
        report_error(model, context_file(context), cast.line, cast.column,
                     "No conversion from '" + script_type_name(operand.type) + "' to '" +
                         script_type_name(result.type) + "' available.");
    // A reference cast needs a type that has handles: void, numbers, bool, enums and strings have none.
    const bool plain_target = !result.type.is_handle && !result.type.is_array;
    const size_t nested_auto =
        auto_subtype_position(cast.target_script.empty() ? cast.target_type : cast.target_script);
    if (result.type.name == "auto" || nested_auto != std::string::npos)
        report_error(model, context_file(context), cast.line,
                     cast.column + target_offset +
                         static_cast<int32_t>(nested_auto == std::string::npos ? 0 : nested_auto),
                     "Auto is not allowed here");
    else if (plain_target && (is_primitive_type_name(result.type.name) || result.type.name == "string" ||
                              is_enum_type(result.type, model)))
        report_error(model, context_file(context), cast.line, cast.column + target_offset,
                     "Illegal target type for reference cast");
    if (plain_target && result.type.name == "auto")
        report_error(model, context_file(context), cast.line, cast.column + target_offset, "Auto is not allowed here");
    resolve_data_type_identifier(context, result.type, model);
    return result;
}

} // namespace ZOQ::Compiler
