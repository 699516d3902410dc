#include "semantic/expressions/call_expressions.h"

#include <algorithm>
#include <optional>
#include <unordered_set>

#include "frontend/ast.h"
#include "frontend/expression_effects.h"
#include "semantic/analysis_context.h"
#include "semantic/call_utilities.h"
#include "semantic/compilation_model.h"
#include "semantic/conversion_cost.h"
#include "semantic/conversion_operators.h"
#include "semantic/expression_names.h"
#include "semantic/expression_text.h"
#include "semantic/expressions/async_construction.h"
#include "semantic/expressions/call_argument_targets.h"
#include "semantic/expressions/class_operators.h"
#include "semantic/expressions/expression_compiler.h"
#include "semantic/expressions/identifier_text.h"
#include "semantic/expressions/implicit_conversion.h"
#include "semantic/expressions/intrinsic_methods.h"
#include "semantic/expressions/operator_expressions.h"
#include "semantic/model_index.h"
#include "semantic/name_resolution.h"
#include "semantic/numeric_types.h"
#include "semantic/overload_selection.h"
#include "semantic/owned_values.h"
#include "semantic/scoped_lookup.h"
#include "semantic/script_type_name.h"
#include "semantic/statement_flow.h"
#include "semantic/statements/class_bases.h"
#include "semantic/statements/constructor_resolution.h"
#include "semantic/statements/control_flow.h"
#include "semantic/statements/initializer_checks.h"
#include "semantic/type_predicates.h"
#include "semantic/type_text_utilities.h"

namespace ZOQ::Compiler {
namespace {

// The return type of the funcdef a type names ("void" when it has none).
const ClassInfo* funcdef_of(const SemanticType& type, const std::string& scope, const CompilationModel& model) {
    if (type.is_array) return nullptr;
    const ClassInfo* record = lookup_scoped_name(model, type.name, scope);
    return record && record->is_funcdef ? record : nullptr;
}

bool is_plain_void(const ExprResult& value) {
    return value.has_type && value.type.name == "void" && !value.type.is_handle && !value.type.is_array;
}

bool names_callable(const ExprResult& value) {
    return value.kind == symbol_function || value.kind == symbol_method || value.kind == symbol_type_name;
}

// The arguments are compiled from the last to the first, as the interpreter does (its reports and
// lambda numbers follow that order).
void compile_arguments(CallSite& site) {
    CallExpr& call = site.call;
    site.arguments.resize(call.arguments.size());
    for (size_t i = call.arguments.size(); i-- > 0;) {
        Expr* argument = call.arguments[i].get();
        if (auto* lambda = node_cast<LambdaExpr>(argument))
            site.context.lambda_target =
                infer_lambda_funcdef(call, i, lambda->parameters.size(), site.scope, site.model);
        site.context.unread_properties.erase(argument);
        ExprResult value = compile_expression(site.context, argument, site.scopes, site.scope, site.model);
        // A function passed uncalled has no value of its return type: it fits only a funcdef.
        if (names_function_argument(argument, value)) value.has_type = false;
        value.explicit_handle = is_handle_expression(argument);
        site.arguments[i] = std::move(value);
    }
}

// f(g()) with a void g: the argument moves out and f is called without one.
void move_void_argument(CallSite& site) {
    CallExpr& call = site.call;
    if (call.arguments.size() != 1 || has_named_arguments(call.argument_names)) return;
    const ExprResult& value = site.arguments[0];
    const Expr* argument = call.arguments[0].get();
    if (!is_plain_void(value) || node_cast<const VoidExpr>(argument)) return;
    if (!node_cast<const CallExpr>(argument) && names_callable(value)) return;
    if (const auto* name = node_cast<const IdentifierExpr>(call.callee.get()); name && !name->texts->type_text.empty())
        return;
    call.void_argument = std::move(call.arguments[0]);
    call.arguments.clear();
    call.argument_names.clear();
    site.arguments.clear();
}

ExprResult enum_conversion(CallSite& site, const ClassInfo& record) {
    site.call.resolution.write().call_cpp_name = global_cpp_name(record);
    return typed(resolve_type_text(scope_independent_name(site.model, record.name)));
}

bool converts(const ExprResult& value, const SemanticType& target, const CompilationModel& model) {
    return conversion_cost(value, target, model) >= 0;
}

// "T[](a)" of a const array (or a handle of one) of the type is a copy, the conversion that takes
// its const away; no factory takes an array that is not const.
bool copies_const_array(const SemanticType& type, const std::vector<ExprResult>& arguments,
                        const CompilationModel& model) {
    if (arguments.size() != 1 || !arguments[0].has_type || !arguments[0].type.is_array || !arguments[0].type.is_const)
        return false;
    SemanticType value = type;
    value.is_const = false;
    return conversion_cost(arguments[0], value, model) >= 0;
}

// An array type with its arguments: (), (length), (length, value),
// a const array to copy or a brace list of elements.
ExprResult array_construction(CallSite& site, const IdentifierExpr& name) {
    CallExpr& call = site.call;
    call.constructor_call = true;
    const SemanticType type = resolve_type_text(name.texts->type_text);
    if (has_named_arguments(call.argument_names)) {
        const auto order = array_argument_order(call.argument_names, call.arguments.size());
        if (!order) return typed(type); // reported as named arguments left unbound
        reorder(call.arguments, *order);
        reorder(site.arguments, *order);
        call.argument_names.clear();
    }
    const SemanticType element = element_type(type);
    SemanticType innermost = element;
    while (innermost.is_array) innermost = element_type(innermost);
    if (!names_data_type(site.model, innermost, site.scope)) {
        report_error(site.model, name.file.empty() ? context_file(site.context) : name.file.str(), name.line,
                     name.column, "No matching symbol '" + innermost.name + "'");
        return ExprResult();
    }
    const auto& a = site.arguments;
    // A list, also one given as the array to copy, holds elements of the array's type.
    const auto* list = (call.is_list_construct || call.arguments.size() == 1) && !call.arguments.empty()
                           ? node_cast<ArrayLiteralExpr>(call.arguments[0].get())
                           : nullptr;
    bool accepted = false;
    if (list) {
        accepted = true;
        for (const auto& item : list->elements) {
            const ExprResult* value = site.model.expression_results.find(item.get());
            accepted = accepted && (!value || converts(*value, element, site.model));
        }
    } else if (copies_const_array(type, a, site.model)) {
        accepted = true;
        if (a[0].type.is_handle) call.arguments[0]->annotate().implicit_cast_to_value = true;
    } else {
        accepted = template_constructor_takes(type, a, site.model);
    }
    if (!accepted)
        report_error(site.model, name.file.empty() ? context_file(site.context) : name.file.str(), name.line,
                     name.column,
                     "No matching signatures to '" + script_type_name(type) + "(" +
                         argument_list_text(site, true, false) + ")'");
    if (accepted && call.is_list_construct && list && element.is_handle)
        for (auto& item : list->elements) adopt_constructed_value(item.get());
    return typed(type);
}

// The free function a get_function_signature argument names, else the
// funcdef a handle construction names.
ExprResult function_signature(CallSite& site) {
    Expr* target = site.call.arguments[0].get();
    const auto describe = [&site](const Expr* expression, std::string& out) {
        const auto source = [expression] { return expression_scoped_name(expression); };
        return describe_named_function(source, site.model, site.scope, out);
    };
    std::string text;
    if (!describe(target, text)) {
        const auto* inner = node_cast<const CallExpr>(target);
        const auto* name =
            inner && inner->arguments.size() == 1 ? node_cast<const IdentifierExpr>(inner->callee.get()) : nullptr;
        const ClassInfo* funcdef = name ? lookup_scoped_name(site.model, name->name, site.scope) : nullptr;
        if (funcdef && funcdef->is_funcdef) {
            if (!describe(inner->arguments[0].get(), text))
                text =
                    function_signature_text(funcdef_return_type(*funcdef), "_unnamed_function_", funcdef->parameters);
        } else if (site.arguments[0].has_type && funcdef_of(site.arguments[0].type, site.scope, site.model)) {
            report_at_statement(site.context, site.model,
                                "ZOQ does not yet support get_function_signature on function handle values");
        }
    }
    site.call.resolution.write().signature_text =
        text.empty() ? "::zoq_function_signature_not_a_function(" + emit_expression_text(target) + ")"
                     : cpp_string_expression(text);
    return typed(resolve_type_text("string"));
}

ExprResult string_formatting(CallSite& site, IdentifierExpr& name) {
    describe_print_arguments(site.call, site.arguments, site.model, site.scope);
    if (site.arguments.size() > 16)
        report_at_statement(site.context, site.model, "string construction from values takes at most 16 arguments");
    name.texts.write().cpp_text = "::zoq_pretty_string";
    return typed(resolve_type_text("string"));
}

// A function named (also with "@") or a lambda, which converts to no number or string.
bool gives_function(const CallSite& site, const ExprResult& value, const Expr* argument) {
    return node_cast<const LambdaExpr>(argument) ||
           names_any_function(without_handle_mark(argument), value, site.model, site.scope);
}

// The engine's dictionary, ref, weak references and grids, which convert to no number or string.
bool is_builtin_container(const SemanticType& type) {
    return (!type.is_array && is_builtin_object_name(type.name) && type.name != "any") || type.name == "ref" ||
           weak_reference_target(type);
}

// The record of a type, of a template instance its template's.
const ClassInfo* type_record(const CallSite& site, const SemanticType& type) {
    return lookup_scoped_name(site.model, type.name.substr(0, type.name.find('<')), site.scope);
}

bool is_engine_object(const ClassInfo& record) {
    return record.is_api && !record.is_enum && !record.is_typedef && !record.is_funcdef;
}

// An engine object's conversion method whose return type `gives` accepts.
bool engine_conversion_to(const CallSite& site, const SemanticType& type, bool (*gives)(const SemanticType&)) {
    for (const char* method : {"opConv", "opImplConv"})
        for (const FunctionInfo* found : collect_method_candidates(site.model, type, site.scope, method, false))
            if (gives(found->return_type)) return true;
    return false;
}

// Numbers, bool, enums and objects with a conversion method that the target takes convert to a number
// or bool; strings, arrays, functions and function handles do not.
bool converts_to_number(const CallSite& site, const ExprResult& value, const Expr* argument,
                        const SemanticType& target) {
    if (gives_function(site, value, argument)) return false;
    if (!value.has_type) return true;
    if (value.type.name == "null") return false;
    if (value.type.is_array || type_is_named(value.type, "string") || is_builtin_container(value.type)) return false;
    const ClassInfo* record = type_record(site, value.type);
    // The engine's dynamic values convert by their content.
    static const std::unordered_set<std::string> dynamic = {"var", "any", "dictionaryValue"};
    if (record && record->is_funcdef) return false;
    if (!record || record->is_enum || record->is_typedef || dynamic.count(record->name) ||
        !(is_engine_object(*record) || record->is_class || record->interface_kind))
        return true;
    // A script object needs a conversion method that the target takes, an engine object one that gives
    // a number.
    if (!record->is_api) return number_conversion_method(*record, target.name, true, site.model) != nullptr;
    return engine_conversion_to(site, value.type, [](const SemanticType& type) {
        return !type_is_named(type, "string") && is_string_or_primitive_type(type);
    });
}

// A function handle variable is shown as the reference it is.
bool is_function_handle_variable(const CallSite& site, const ExprResult& value) {
    const ClassInfo* record = value.has_type ? lookup_scoped_name(site.model, value.type.name, site.scope) : nullptr;
    return record && record->is_funcdef && value.assignable;
}

// T(value) of a number, bool or enum type T (`target`, an enum as "int") with a value that converts
// to no number, or between bool and a number. `shown` names T in the messages.
void check_converted_argument(const CallSite& site, const SourcePosition& at, const SemanticType& target,
                              const std::string& shown) {
    if (site.arguments.size() != 1) return;
    const ExprResult& value = site.arguments[0];
    const Expr* argument = site.call.arguments[0].get();
    SemanticType from = value.type;
    from.reference = reference_none;
    from.is_const = from.is_const || is_numeric_constant_expression(argument) || node_cast<const StringExpr>(argument);
    from.is_handle = from.is_handle && from.name != "ref"; // a ref is shown as the value it is
    const std::string file = context_file(site.context);
    if (value.has_type && is_bool_number_pair(from, target)) {
        from.is_const = true; // as the conversion's operand
        report_error(site.model, file, at.line, at.column,
                     "No conversion from '" + script_type_name(from) + "' to 'const " + shown + "' available.");
        return;
    }
    if (converts_to_number(site, value, argument, target)) return;
    const std::string texts = "from '" +
                              (!value.has_type || gives_function(site, value, argument) ? std::string("$func@const")
                               : from.name == "null"                                    ? std::string("<null handle>")
                                                                                        : script_type_name(from)) +
                              (is_function_handle_variable(site, value) ? "&" : "") + "' to 'const " + shown + "'";
    report_error(site.model, file, at.line, at.column, "Can't implicitly convert " + texts + ".");
    report_error(site.model, file, at.line, at.column, "No conversion " + texts + " available.");
}

// "ref(x)" is a handle of x's object, "ref()" a null one; a number, bool or string has no handle.
ExprResult ref_construction(CallSite& site, IdentifierExpr& name) {
    const SemanticType handle = resolve_type_text("ref@");
    if (site.arguments.size() == 1) {
        Expr* argument = site.call.arguments[0].get();
        if (ref_cannot_hold(site.arguments[0], site.model)) {
            const SourcePosition at = expression_start_position(argument);
            report_error(site.model, context_file(site.context), at.line, at.column,
                         "Object handle is not supported for this type");
        }
        pass_into_handle_parameter(argument, handle, site.model);
    }
    name.texts.write().cpp_text = site.arguments.empty() ? "::zoq_handle<::ref>" : "::zoq_ref_initialize";
    return typed(handle);
}

// T(object) of a number or bool type T converts a script object through the conversion method that T
// ranks first.
void convert_explicitly(CallSite& site, const SemanticType& target) {
    if (site.arguments.size() != 1 || !site.arguments[0].has_type || site.arguments[0].type.is_array) return;
    const ClassInfo* record = lookup_scoped_name(site.model, site.arguments[0].type.name, site.scope);
    const FunctionInfo* method =
        is_script_class(record) ? number_conversion_method(*record, target.name, true, site.model) : nullptr;
    if (!method) return;
    NodeAnnotations& annotations = site.call.arguments[0]->annotate();
    annotations.number_conversion = target.name;
    annotations.conversion_method = conversion_method_pointer(*method, site.model);
}

// string(value) of a function, a null handle, an array, or an object without a conversion method to
// string (the engine's dynamic values convert by their content).
bool makes_no_string(const CallSite& site, const ExprResult& value, const Expr* argument) {
    if (gives_function(site, value, argument)) return true;
    if (!value.has_type) return false;
    if (value.type.name == "null" || value.type.is_array || is_builtin_container(value.type)) return true;
    const ClassInfo* record = type_record(site, value.type);
    if (record && is_engine_object(*record) && record->name != "string" && record->name != "var" &&
        record->name != "dictionaryValue")
        return !engine_conversion_to(site, value.type,
                                     [](const SemanticType& type) { return type_is_named(type, "string"); });
    if (!record || record->is_api || !(record->is_class || record->interface_kind)) return false;
    const auto methods = conversion_methods_named(*record, {"opConv", "opImplConv"}, site.model);
    return std::none_of(methods.begin(), methods.end(), [](const FunctionInfo* method) {
        return type_is_named(method->return_type, "string") && !method->return_type.is_handle;
    });
}

ExprResult builtin_conversion(CallSite& site, const IdentifierExpr& name) {
    const SemanticType result = resolve_type_text(name.name);
    const bool primitive = is_primitive_type_name(result.name);
    const std::string file = name.file.empty() ? context_file(site.context) : name.file.str();
    // A cast takes one value; an engine type is made of one value at most, a dictionary of none.
    if (primitive && site.arguments.size() != 1)
        report_error(site.model, file, site.call.open_position.line, site.call.open_position.column,
                     "A cast operator has one argument");
    if (!primitive && (site.arguments.size() > 1 || (name.name == "dictionary" && !site.arguments.empty())))
        report_error(site.model, file, name.line, name.column,
                     "No matching signatures to '" + name.name + "(" + argument_list_text(site, true, false) + ")'");
    if (result.name == "string" && site.arguments.size() == 1 &&
        makes_no_string(site, site.arguments[0], site.call.arguments[0].get()))
        report_error(site.model, file, name.line, name.column,
                     "No matching signatures to 'string(" +
                         (node_cast<const LambdaExpr>(site.call.arguments[0].get())
                              ? std::string("$func@const")
                              : argument_list_text(site, true, true)) +
                         ")'");
    if (primitive && result.name != "void") {
        check_converted_argument(site, {name.line, name.column}, result, script_type_name(result));
        convert_explicitly(site, result);
    }
    if (site.arguments.size() == 1) read_string_elements_as_bytes(site.call.arguments[0].get(), result, site.model);
    return typed(result);
}

std::vector<const FunctionInfo*> constructors_of(const ClassInfo& record, const CompilationModel& model) {
    std::vector<const FunctionInfo*> found;
    for (size_t position : functions_owned_by(model, record.name))
        if (model.functions[position].is_constructor) found.push_back(&model.functions[position]);
    return found;
}

// The functions or methods that a funcdef's constructor argument names.
std::vector<const FunctionInfo*> named_callables(const CallSite& site, const Expr& argument) {
    std::vector<const FunctionInfo*> found;
    const ExprResult* value = site.model.expression_results.find(&argument);
    if (const auto* member = node_cast<const MemberAccessExpr>(&argument)) {
        const ExprResult* object = site.model.expression_results.find(member->object.get());
        if (object && object->has_type) {
            SemanticType owner = object->type;
            owner.is_handle = owner.is_const = false;
            owner.reference = reference_none;
            found = collect_method_candidates(site.model, owner, site.scope, member->member, false);
        }
    } else if (value && value->kind == symbol_function) {
        for (size_t position : functions_named(site.model, value->symbol))
            found.push_back(&site.model.functions[position]);
    }
    return found;
}

// A(x) of a mutable object or handle of a script class derived from A is that object seen as an A,
// whatever constructors A has; a const one is copied as an A by A's constructors.
std::optional<ExprResult> base_view(CallSite& site, const ClassInfo& type) {
    if (site.arguments.size() != 1 || !is_script_class(&type)) return std::nullopt;
    const ExprResult& value = site.arguments[0];
    if (!value.has_type || value.type.is_array || value.type.is_const) return std::nullopt;
    const ClassInfo* given = lookup_scoped_name(site.model, value.type.name, site.scope);
    if (!is_script_class(given) || given == &type || !derives_from(site.model, type.name, given->name))
        return std::nullopt;
    if (!value.type.is_handle && value.type.reference == reference_none &&
        node_cast<const CallExpr>(site.call.arguments[0].get()))
        report_at_statement(site.context, site.model,
                            "ZOQ does not yet support a base class view of an object that a call returns");
    site.call.resolution.write().call_cpp_name = "::zoq_base_view<" + global_cpp_name(type) + ">";
    ExprResult view = typed(resolve_type_text(scope_independent_name(site.model, type.name)));
    view.type.reference = reference_inout; // the object itself, as a returned reference
    view.assignable = true;
    return view;
}

// A type without constructors called like one: its default value, or a
// function handle made from one callable.
bool construct_without_constructors(CallSite& site, IdentifierExpr& name, const ClassInfo& type, ExprResult& out) {
    if (site.arguments.empty() && (type.is_api || type.is_funcdef)) {
        out = typed(resolve_type_text(scope_independent_name(site.model, type.name)));
        out.kind = symbol_function;
        out.symbol =
            "_CN" + std::to_string(type.name.size()) + type.name + std::to_string(name.name.size()) + name.name;
        if (type.is_api) {
            site.call.constructor_call = !type.is_funcdef;
            if (!type.is_funcdef) {
                name.texts.write().cpp_text = global_cpp_name(type);
                site.call.adopted = type.is_value_object && type.no_value_assignment;
            }
        }
        return true;
    }
    // A function handle is made from one callable; more arguments call no funcdef.
    if (site.arguments.size() > 1 && type.is_funcdef) {
        report_error(site.model, name.file.str(), name.line, name.column,
                     "No matching signatures to '" + unqualified_name(type.name) + "(" +
                         argument_list_text(site, true, true) + ")'");
        out = typed(resolve_type_text(type.name + "@"));
        return true;
    }
    if (site.arguments.size() == 1 && type.is_funcdef) {
        const std::vector<const FunctionInfo*> callables = named_callables(site, *site.call.arguments[0]);
        // Only a function or a method of an object makes a function handle.
        const ExprResult& given = site.arguments[0];
        const Expr* argument = site.call.arguments[0].get();
        const bool named = node_cast<const IdentifierExpr>(argument) || node_cast<const MemberAccessExpr>(argument);
        const bool value = given.has_type && !node_cast<const LambdaExpr>(argument) &&
                           !(named && (given.kind == symbol_function || given.kind == symbol_method));
        if (value) {
            report_error(site.model, name.file.str(), name.line, name.column,
                         "No matching signatures to '" + unqualified_name(type.name) + "(" +
                             argument_list_text(site, true, false) + ")'");
        } else if (!callables.empty() &&
                   std::none_of(callables.begin(), callables.end(), [&](const FunctionInfo* function) {
                       return function_matches_funcdef(*function, type);
                   })) {
            report_error(
                site.model, name.file.str(), name.line, name.column,
                "No matching signatures to '" +
                    function_signature_text(funcdef_return_type(type), unqualified_name(type.name), type.parameters) +
                    "'");
        }
        site.call.adopted = true;
        out = typed(resolve_type_text(scope_independent_name(site.model, type.name) + "@"));
        return true;
    }
    return false;
}

ExprResult select_and_complete(CallSite& site, const std::vector<const FunctionInfo*>& candidates);
ExprResult funcdef_call(CallSite& site, const ClassInfo& funcdef);
// An overloaded function named as an argument that a parameter of any type takes: reported.
bool report_overloaded_function_argument(CallSite& site, const std::vector<const FunctionInfo*>& candidates);
std::vector<const Expr*> argument_nodes(const CallSite& site);
std::vector<ExprResult> selection_values(const CallSite& site);

bool names_template_type(const CallSite& site, const std::string& name) {
    return name == "async" || is_extended_data_type(site.model, site.scope, name) ||
           lookup_scoped_name(site.model, name, site.scope);
}

// The callee value when nothing could be called: a funcdef handle is
// called, anything else is reported.
ExprResult call_without_candidates(CallSite& site, const ExprResult& callee) {
    const Expr* node = site.call.callee.get();
    if (site.object && site.object->has_type) {
        const SemanticType& type = site.object->type;
        const auto* member = node_cast<const MemberAccessExpr>(node);
        if (!type.is_handle && !type.is_array && is_primitive_type_name(type.name)) {
            report_error(site.model, context_file(site.context), node->line, node->column,
                         "Illegal operation on '" + script_type_name(type) + "'");
        } else if (member && member->member_position.line > 0) {
            report_error(site.model, context_file(site.context), member->member_position.line,
                         member->member_position.column, "No matching symbol '" + site.name + "'");
        } else {
            report_at_statement(site.context, site.model, "No matching symbol '" + site.name + "'");
        }
        return ExprResult();
    }
    if (const auto* name = node_cast<const IdentifierExpr>(node)) {
        const bool enum_value = callee.kind == symbol_enum_value;
        const bool value = callee.kind == symbol_local || callee.kind == symbol_parameter ||
                           callee.kind == symbol_global || enum_value;
        if (value && callee.has_type && !callee.type.is_handle && !callee.type.is_array &&
            (is_primitive_type_name(callee.type.name) || callee.type.name == "string" || enum_value)) {
            SemanticType type = callee.type;
            type.is_const = type.is_const || enum_value;
            report_error(site.model, context_file(site.context), name->line, name->column,
                         "Expression doesn't form a function call. '" + name->name +
                             "' evaluates to the non-function type '" + script_type_name(type) + "'");
        } else if (const size_t angle = name->name.find('<'); angle != std::string::npos && !callee.has_type &&
                                                              callee.kind == symbol_none &&
                                                              !names_template_type(site, name->name.substr(0, angle))) {
            // Template arguments follow only a template type's name: "a<b>(c)" is read as a
            // comparison, which the call's parenthesis cannot follow; reported at the closing '>'.
            const size_t written = name->texts->type_script.empty() ? 1 : name->texts->type_script.size();
            report_error(site.model, context_file(site.context), name->line,
                         name->column + static_cast<int32_t>(written) - 1, "Expected '('");
        } else if (!callee.has_type && callee.kind == symbol_none && name->name.find('<') == std::string::npos &&
                   name->name != "throw" && !is_async_type_text(name->name) &&
                   (name->is_global_scope || !class_has_method(site.model, site.scope, name->name)) &&
                   !lookup_scoped_name(site.model, name->name, site.scope)) {
            report_error(
                site.model, context_file(site.context), name->line > 0 ? name->line : site.context.current_line,
                name->line > 0 ? name->column : site.context.current_column, "No matching symbol '" + name->name + "'");
        }
    }
    if (callee.has_type)
        if (const ClassInfo* funcdef = funcdef_of(callee.type, site.scope, site.model))
            return funcdef_call(site, *funcdef);
    return ExprResult();
}

// throw(message), a C++ keyword, calls the engine's zoq_throw.
ExprResult throw_call(CallSite& site, IdentifierExpr& name) {
    const auto candidates = find_functions_by_name(site.model, std::string(), "zoq_throw");
    if (candidates.empty()) return ExprResult();
    ExprResult result = select_and_complete(site, candidates);
    name.texts.write().cpp_text = "::zoq_throw";
    return result;
}

// A variable or a property (through its get accessor) of a type that no call takes.
bool names_uncallable_variable(const CallSite& site, const ExprResult& callee) {
    const SemanticType& type = callee.type;
    return callee.has_type && (names_variable(callee) || callee.kind == symbol_property) &&
           (type.is_array ||
            (!type.is_handle && (is_numeric_type(type) || type.name == "bool" || is_enum_type(type, site.model))));
}

// An array, or a class of the script or the engine, a string, dictionary, any, grid, ref or weak
// reference, or a handle of one, called: only its opCall methods take the call.
bool calls_object_without_call_operator(const CallSite& site, const SemanticType& held) {
    if (held.is_array) return true;
    const ClassInfo* record = lookup_scoped_name(site.model, held.name, site.scope);
    const std::string& name = held.name;
    const bool object = name == "string" || name == "ref" || is_builtin_object_name(name) ||
                        name.starts_with("weakref<") || name.starts_with("const_weakref<") ||
                        (record && (record->is_class || record->is_interface) && !record->is_funcdef);
    if (!object) return false;
    SemanticType type = held;
    type.is_handle = type.is_const = false;
    type.reference = reference_none;
    return collect_method_candidates(site.model, type, site.scope, "opCall", false).empty();
}

// A variable or field of a class with opCall methods, called: the methods chosen as for a call of a
// method of its name, a const object's (this in a const method too) among its const ones. The call stays
// the object's call.
ExprResult call_operator_call(CallSite& site, std::string_view name, const SemanticType& held) {
    SemanticType type = held;
    type.is_handle = type.is_const = false;
    type.reference = reference_none;
    std::vector<const FunctionInfo*> candidates =
        collect_method_candidates(site.model, type, site.scope, "opCall", true);
    if (held.is_const || is_this_of_const_method(site.call.callee.get(), site.context))
        std::erase_if(candidates, [](const FunctionInfo* method) { return !method->is_const && !method->is_api; });
    site.name = unqualified_name(type.name) + "::" + std::string(name);
    site.object_call = true;
    ExprResult result = select_and_complete(site, candidates);
    site.call.resolution.write().call_cpp_name.clear();
    return result;
}

// The namespace a name is looked up from: the global one when it is written with a leading "::".
std::string lookup_origin(const CallSite& site, const Expr& name) {
    const IdentifierExpr* first = leftmost_identifier(&name);
    return first && first->is_global_scope ? std::string() : site.scope;
}

ExprResult getter_value_call(CallSite& site);

// Why a variable or property called is no function: its type takes no call. Empty when one may.
std::string uncallable_value_message(const CallSite& site, const ExprResult& callee, const std::string& name) {
    // An array is called as an array's method would be.
    if (names_uncallable_variable(site, callee))
        return callee.type.is_array
                   ? "No matching signatures to 'array::" + name + "(" + argument_list_text(site, false, false) + ")'"
                   : "Expression doesn't form a function call. '" + name + "' evaluates to the non-function type '" +
                         script_type_name(callee.type) + "'";
    if (callee.has_type && (names_variable(callee) || callee.kind == symbol_property) && !callee.type.is_array &&
        calls_object_without_call_operator(site, callee.type))
        return "No matching signatures to '" +
               unqualified_name(callee.type.name.substr(0, callee.type.name.find('<'))) + "::" + name + "(" +
               argument_list_text(site, true, true) + ")'";
    return std::string();
}

// A namespace's variable called: a number or enum value is no function, and an array, string or
// object without opCall takes no arguments.
std::string scoped_uncallable_message(const CallSite& site, const ExprResult& callee, const MemberAccessExpr& member) {
    if (!callee.has_type || !names_variable(callee)) return std::string();
    const SemanticType& type = callee.type;
    if (!type.is_handle && !type.is_array && (is_primitive_type_name(type.name) || is_enum_type(type, site.model)))
        return "Expression doesn't form a function call. '" + member.member + "' evaluates to the non-function type '" +
               script_type_name(type) + "'";
    if (type.is_array || calls_object_without_call_operator(site, type))
        return "No matching signatures to '" + expression_scoped_name(&member) + "(" +
               argument_list_text(site, true, true) + ")'";
    return std::string();
}

ExprResult identifier_call(CallSite& site, IdentifierExpr& name, const ExprResult& callee) {
    CallExpr& call = site.call;
    if (!call.arguments.empty()) wrap_async_function_argument(name.name, call.arguments, call, site.model);
    // A template type constructed: its subtype must name a type that the template may hold (a
    // reference is reported at its "&").
    const std::string written =
        name.texts->type_script.empty() ? std::string(name.name) : name.texts->type_script.str();
    const size_t errors_before = site.model.diagnostics.size();
    if (const size_t nested_auto = auto_subtype_position(written); nested_auto != std::string::npos) {
        report_error(site.model, context_file(site.context), name.line, name.column + static_cast<int32_t>(nested_auto),
                     "Auto is not allowed here");
        return ExprResult();
    }
    if (const size_t angle = written.find('<'); angle != std::string::npos) {
        const size_t reference = written.find('&');
        resolve_data_type_identifier(site.context, resolve_type_text(written), site.model, name.line,
                                     name.column +
                                         static_cast<int32_t>(reference == std::string::npos ? angle + 1 : reference));
        bool renamed = false;
        const std::string instance = template_instance_cpp_text(written, site.model, site.scope, &renamed);
        if (renamed) name.texts.write().cpp_text = instance;
    }
    if (!name.texts->type_text.empty()) return array_construction(site, name);
    const auto unmatched = [&] {
        report_error(site.model, name.file.empty() ? context_file(site.context) : name.file.str(), name.line,
                     name.column,
                     "No matching signatures to '" + written + "(" + argument_list_text(site, true, true) + ")'");
        return ExprResult();
    };
    if (std::string cell; strip_template_wrapper(written, "grid", cell)) {
        const SemanticType grid = resolve_type_text(written);
        if (site.model.diagnostics.size() != errors_before) return ExprResult();
        if (template_constructor_takes(grid, site.arguments, site.model)) return typed(grid);
        unmatched();
    }
    // A weak reference is made empty or from one value that converts to its handle.
    if (const auto target = weak_reference_target(resolve_type_text(written)); target && !site.arguments.empty()) {
        if (site.arguments.size() > 1 || conversion_cost(site.arguments[0], *target, site.model) < 0)
            return unmatched();
        hold_weakly_referenced(site.call.arguments[0].get(), site.model);
    }
    // A local variable or a field hides the functions of its name.
    const bool hidden =
        !name.is_global_scope && callee.has_type &&
        (callee.kind == symbol_local || callee.kind == symbol_parameter || callee.kind == symbol_member_field);
    auto candidates =
        hidden ? std::vector<const FunctionInfo*>()
               : find_functions_by_name(site.model, name.is_global_scope ? std::string() : site.scope, name.name);
    if (!candidates.empty()) return select_and_complete(site, candidates);
    if (name.name == "throw") return throw_call(site, name);
    if (callee.has_type && callee.kind != symbol_type_name)
        if (const ClassInfo* funcdef = funcdef_of(callee.type, site.scope, site.model)) {
            if (callee.kind == symbol_property && !callee.symbol.empty()) return getter_value_call(site);
            ExprResult result = funcdef_call(site, *funcdef);
            result.kind = callee.kind;
            return result;
        }
    const auto refuse = [&](int32_t column, const std::string& message) {
        report_error(site.model, name.file.empty() ? context_file(site.context) : name.file.str(), name.line, column,
                     message);
        return ExprResult();
    };
    if (const std::string refused = uncallable_value_message(site, callee, name.name); !refused.empty())
        return refuse(name.column, refused);
    const bool property = callee.kind == symbol_property;
    if (callee.has_type && (names_variable(callee) || property) && !callee.type.is_array) {
        if (property && !callee.symbol.empty()) return getter_value_call(site);
        if (!property && lookup_scoped_name(site.model, callee.type.name, site.scope))
            return call_operator_call(site, name.name, callee.type);
    }
    if (name.name == "get_function_signature" && call.arguments.size() == 1) return function_signature(site);
    // An enum value has no text of its own.
    if (name.name == "string" && site.arguments.size() == 1 && is_enum_type(site.arguments[0].type, site.model))
        return refuse(name.column, "No matching signatures to 'string(" + argument_list_text(site, true, true) + ")'");
    if (name.name == "string" &&
        (site.arguments.size() >= 2 ||
         (site.arguments.size() == 1 && (site.arguments[0].type.is_array || site.arguments[0].type.name == "any"))))
        return string_formatting(site, name);
    if (name.name == "ref" && site.arguments.size() <= 1) return ref_construction(site, name);
    if (is_builtin_type_name(name.name)) return builtin_conversion(site, name);
    if (name.name == "super" && site.context.in_constructor && !site.context.current_class.empty()) {
        site.super_call = true;
        call.base_constructor_call = true;
        const ClassInfo* own = lookup_scoped_name(site.model, site.context.current_class, std::string());
        const ClassInfo* base = own ? find_script_base_class(site.model, *own, name_scope(own->name)) : nullptr;
        // Without a base class (interfaces have no constructors) nothing is named super.
        if (own && std::all_of(own->bases.begin(), own->bases.end(), [&](const std::string& written) {
                const ClassInfo* named = lookup_scoped_name(site.model, written, name_scope(own->name));
                return named && named->is_interface;
            }))
            return refuse(name.column, "No matching symbol 'super'");
        return select_and_complete(site, base ? constructors_of(*base, site.model) : candidates);
    }
    if (const ClassInfo* type = lookup_scoped_name(site.model, name.name, lookup_origin(site, name))) {
        if (const std::string refused = instantiation_refusal(type, SemanticType()); !refused.empty())
            return refuse(name.column, refused);
        // A typedef of a number converts its value as the number's type does.
        const SemanticType named =
            through_typedef(resolve_type_text(scope_independent_name(site.model, type->name)), site.model);
        const bool number = type->is_typedef && is_primitive_type_name(named.name) && named.name != "void";
        if (number && site.arguments.size() != 1) {
            report_error(site.model, context_file(site.context), call.open_position.line, call.open_position.column,
                         "A cast operator has one argument");
            return typed(named);
        }
        if (number) {
            check_converted_argument(site, {name.line, name.column}, named, script_type_name(named));
            convert_explicitly(site, named);
        }
        name.texts.write().cpp_text = global_cpp_name(*type);
        if (number && site.arguments.size() == 1) return typed(named);
        if (const std::optional<ExprResult> view = base_view(site, *type)) return *view;
        const auto constructors = constructors_of(*type, site.model);
        if (!constructors.empty()) return select_and_complete(site, constructors);
        ExprResult result;
        if (construct_without_constructors(site, name, *type, result)) return result;
    }
    return call_without_candidates(site, callee);
}

// A called value that no name gives: the function a conditional chose, a funcdef handle, or an
// object with opCall; any other value is no function.
ExprResult value_call(CallSite& site, const ExprResult& callee) {
    // A call's result names the function called, but is the value it returned.
    if (callee.kind == symbol_function && !node_cast<CallExpr>(site.call.callee.get())) {
        // A function that a conditional chose is called as a handle of it: without defaults, nor
        // further arguments.
        const bool chosen = node_cast<const ConditionalExpr>(site.call.callee.get());
        std::vector<const FunctionInfo*> candidates;
        for (size_t position : functions_named(site.model, callee.symbol))
            if (const FunctionInfo& function = site.model.functions[position];
                !chosen || (!function.variadic && function.parameters.size() == site.arguments.size()))
                candidates.push_back(&function);
        site.name = unqualified_name(callee.symbol);
        ExprResult result = select_and_complete(site, candidates);
        site.call.resolution.write().call_cpp_name.clear();
        return result;
    }
    if (!callee.has_type) return ExprResult();
    // A returned funcdef handle is called as a function of the funcdef's signature.
    if (const ClassInfo* funcdef = funcdef_of(callee.type, site.scope, site.model)) {
        site.name = unqualified_name(funcdef->name);
        return funcdef_call(site, *funcdef);
    }
    SemanticType type = callee.type;
    type.is_handle = type.is_const = false;
    type.reference = reference_none;
    const ClassInfo* record = type.is_array ? nullptr : lookup_scoped_name(site.model, type.name, site.scope);
    if (record && class_has_method(site.model, record->name, "opCall"))
        return call_operator_call(site, "opCall", callee.type);
    const bool object = type.is_array || (record && !record->is_enum && !record->is_funcdef);
    report_at_statement(site.context, site.model,
                        object ? "No matching signatures to '" +
                                     (type.is_array ? std::string("array") : script_type_name(type)) + "::opCall(" +
                                     argument_list_text(site, true, false) + ")'"
                               : std::string("Expression doesn't evaluate to a function"));
    return ExprResult();
}

// A parenthesised name called is a value: a function's takes no call, a method's is none, nor is a
// type's. Reports and returns true when the call is refused.
bool refuses_parenthesised_callee(CallSite& site, const ExprResult& callee) {
    const Expr* node = site.call.callee.get();
    if (!node || node->annotations().paren_position.line == 0) return false;
    const Expr* named = without_handle_mark(node);
    if (!node_cast<const IdentifierExpr>(named) && !node_cast<const MemberAccessExpr>(named)) return false;
    const SourcePosition open = site.call.open_position;
    const auto refuse = [&](SourcePosition at, const std::string& message) {
        report_error(site.model, context_file(site.context), at.line, at.column, message);
        return true;
    };
    const auto* scoped = node_cast<const MemberAccessExpr>(named);
    if (callee.kind == symbol_type_name ||
        (scoped && scoped->is_scope_access && !callee.has_type &&
         lookup_scoped_name(site.model, expression_scoped_name(named), lookup_origin(site, *named)))) {
        const IdentifierExpr* first = leftmost_identifier(named);
        return refuse(first ? SourcePosition{first->line, first->column} : SourcePosition{named->line, named->column},
                      "Expression '" + expression_scoped_name(named) + "' is a data type");
    }
    if (names_method(named, callee, site.model, site.scope)) return refuse(open, "Invalid operation on method");
    if (names_any_function(named, callee, site.model, site.scope) || !function_operand_name(named, callee).empty())
        return refuse(open, "No matching signatures to '$func::opCall(" + argument_list_text(site, true, false) + ")'");
    return false;
}

// The get accessor's call made for a called property; the object it is called on was compiled already.
ExprResult accessor_call_value(CallSite& site, CallExpr& call) {
    auto* member = node_cast<MemberAccessExpr>(call.callee.get());
    const ExprResult* found =
        member && !member->is_scope_access ? site.model.expression_results.find(member->object.get()) : nullptr;
    if (!found) return compile_expression(site.context, &call, site.scopes, site.scope, site.model);
    const ExprResult object = *found;
    const Expr* saved = site.context.callee_expression;
    site.context.callee_expression = member;
    const ExprResult callee = compile_member_access(site.context, *member, object, site.scope, site.model);
    site.context.callee_expression = saved;
    site.model.expression_results[member] = callee;
    const ExprResult value = compile_call(site.context, call, callee, site.scopes, site.scope, site.model);
    site.model.expression_results[&call] = value;
    return value;
}

// A property called by its name: the value its get accessor gives is called, as a returned one is.
ExprResult getter_value_call(CallSite& site) {
    Expr* node = site.call.callee.get();
    auto getter = std::make_unique<CallExpr>();
    getter->file = node->file;
    getter->line = getter->call_line = node->line;
    getter->column = getter->call_column = node->column;
    if (const auto* name = node_cast<const IdentifierExpr>(node)) {
        auto accessor = make_identifier_expr("get_" + name->name);
        accessor->is_global_scope = name->is_global_scope;
        accessor->file = name->file;
        accessor->line = name->line;
        accessor->column = name->column;
        getter->callee = std::move(accessor);
    } else {
        auto* member = static_cast<MemberAccessExpr*>(node);
        member->member = "get_" + member->member;
        getter->callee = std::move(site.call.callee);
    }
    site.call.callee = std::move(getter);
    site.object = nullptr;
    return value_call(site, accessor_call_value(site, static_cast<CallExpr&>(*site.call.callee)));
}

// A property with a get accessor called through an object or a namespace, refused at `at` when its
// type takes no call.
ExprResult property_call(CallSite& site, const ExprResult& callee, const std::string& name, SourcePosition at) {
    if (const std::string refused = uncallable_value_message(site, callee, name); !refused.empty()) {
        report_error(site.model, context_file(site.context), at.line, at.column, refused);
        return ExprResult();
    }
    return getter_value_call(site);
}

// The method's class or its base class, at any depth, that the unqualified name names.
const ClassInfo* base_class_named(const CallSite& site, const std::string& name) {
    if (site.context.current_class.empty() || name.empty() || name.find("::") != std::string::npos) return nullptr;
    std::vector<const ClassInfo*> pending{lookup_scoped_name(site.model, site.context.current_class, std::string())};
    std::unordered_set<const ClassInfo*> visited;
    while (!pending.empty()) {
        const ClassInfo* record = pending.back();
        pending.pop_back();
        if (!record || !visited.insert(record).second) continue;
        if (unqualified_name(record->name) == name) return record;
        for (const std::string& base : record->bases)
            pending.push_back(lookup_scoped_name(site.model, base, name_scope(record->name)));
    }
    return nullptr;
}

std::vector<const FunctionInfo*> scope_candidates(const CallSite& site, const MemberAccessExpr& member) {
    const std::string qualifier = expression_scoped_name(member.object.get());
    const std::string full = qualifier.empty() ? member.member : qualifier + "::" + member.member;
    const std::string from = lookup_origin(site, member);
    auto found = find_functions_by_name(site.model, from, full);
    if (!found.empty()) return found;
    // In a method "Base::m" names the method of its base class of that name, wherever declared.
    if (const ClassInfo* base = base_class_named(site, qualifier)) {
        found = find_functions_by_name(site.model, std::string(), base->name + "::" + member.member);
        if (!found.empty()) return found;
    }
    if (const ClassInfo* type = lookup_scoped_name(site.model, full, site.scope)) {
        found = constructors_of(*type, site.model);
        if (!found.empty()) return found;
    }
    const auto named = [&](const std::string& text) {
        std::vector<const FunctionInfo*> out;
        for (const FunctionInfo& function : site.model.functions)
            if ((function.name == text || function.cpp_name == text) && !function.is_constructor)
                out.push_back(&function);
        return out;
    };
    found = named(full);
    if (found.empty() && !from.empty()) found = named(from + "::" + full);
    return found;
}

// A script class's method named through its class is called on this, which must be an object of
// that class: outside the class and the classes derived from it, the call is refused.
bool calls_method_without_object(const CallSite& site, const MemberAccessExpr& member, const FunctionInfo& method) {
    if (method.owner.empty() || method.is_api || method.is_constructor) return false;
    const std::string& current = site.context.current_class;
    if (!current.empty() && (current == method.owner || derives_from(site.model, method.owner, current))) return false;
    const SourcePosition at = expression_start_position(&member);
    report_error(site.model, context_file(site.context), at.line, at.column,
                 current.empty() ? "Cannot access non-static member '" + member.member + "' like this"
                                 : "Method '" + expression_scoped_name(&member) + "' is not part of object '" +
                                       unqualified_name(current) + "'");
    return true;
}

// The qualifier of a scoped call is a namespace of the script, or a class, enum or funcdef of its own, or
// names nothing at all: a missing function there is the script's.
bool in_script_scope(const CallSite& site, const MemberAccessExpr& member) {
    const std::string qualifier = expression_scoped_name(member.object.get());
    if (qualifier.empty()) return false;
    if (const ClassInfo* record = lookup_scoped_name(site.model, qualifier, site.scope))
        return (!record->is_api && (record->is_class || record->is_enum || record->is_funcdef || record->is_interface ||
                                    record->is_typedef)) ||
               member.member == unqualified_name(record->name); // an engine type's constructor, "T::T"
    if (in_script_namespace(site.model, qualifier, site.scope)) return true;
    // A qualifier that, seen from the scope, begins no name of a function or type, of the script or
    // the engine.
    const std::string from = lookup_origin(site, member);
    const auto begins = [&](const std::string& name) {
        for (std::string space = from;; space = name_scope(space)) {
            if (name.starts_with(join_scoped_name(space, qualifier) + "::")) return true;
            if (space.empty()) return false;
        }
    };
    return std::none_of(site.model.functions.begin(), site.model.functions.end(),
                        [&](const FunctionInfo& function) { return begins(function.name); }) &&
           std::none_of(site.model.classes.begin(), site.model.classes.end(),
                        [&](const ClassInfo& record) { return begins(record.name); });
}

// The intrinsic methods that change their array or dictionary: a const one has none of them.
bool changes_container(const std::string& symbol) {
    static const std::unordered_set<std::string> changing = {
        "array_insert_last",   "array_remove_last", "array_insert_at",    "array_resize",
        "array_reserve",       "array_remove_at",   "array_remove_range", "array_extend",
        "array_sort_callback", "array_sort",        "dict_set",           "dict_delete",
        "dict_delete_all",     "any_store",         "any_retrieve",       "grid_resize"};
    const std::string prefix = "zoq_intrinsic_";
    return symbol.starts_with(prefix) && changing.count(symbol.substr(prefix.size()));
}

// A number argument of a string method is converted to the type of the declaration's parameter,
// and a brace list for an array's element is built as the element, so that C++ calls the method
// the analysis chose; of an overloaded function, a funcdef parameter chooses the one it takes.
void convert_to_declared_parameters(CallSite& site, const std::vector<SemanticType>& parameters) {
    std::vector<std::string>& wrappers = site.call.resolution.write().argument_wrappers;
    wrappers.resize(site.call.arguments.size());
    for (size_t i = 0; i < parameters.size() && i < site.arguments.size(); ++i) {
        const ExprResult& value = site.arguments[i];
        const SemanticType& type = parameters[i];
        choose_funcdef_overload(site.call.arguments[i].get(), value, type, site.model);
        construct_handle_target(site.call.arguments[i].get(), value, type, site.model);
        pass_written_argument(site.call.arguments[i].get(), value, type, context_file(site.context), site.scope,
                              site.model);
        if (value.has_type && wrappers[i].empty() && type.reference == reference_none && is_numeric_type(type) &&
            is_numeric_type(value.type) && !types_equal(value.type, type))
            wrappers[i] = type.name;
        else if (value.has_type && wrappers[i].empty() && primitive_becomes_string(value.type, type))
            wrappers[i] = "::string";
        else if (value.is_list && wrappers[i].empty() && !type.name.empty())
            wrappers[i] = owned_value_type_text(type, site.scope, site.model);
    }
}

// The argument that an intrinsic method writes; none for the others.
std::optional<size_t> written_intrinsic_argument(const std::string& symbol, size_t count) {
    if (symbol == "zoq_intrinsic_dict_get" && count == 2) return 1;
    if (symbol == "zoq_intrinsic_any_retrieve") return 0;
    return std::nullopt;
}

// What an output argument cannot write, or null: "@x" writes the handle x, which a value is not.
const Expr* unwritten_output(const Expr* argument, const ExprResult& value, const CompilationModel& model) {
    if (const auto* unary = node_cast<const UnaryExpr>(argument); unary && unary->op == TokenKind::at) {
        const ExprResult* operand = model.expression_results.find(unary->operand.get());
        if (operand && operand->has_type && !operand->type.is_handle) return unary->operand.get();
    }
    return is_writable(value) ? nullptr : argument;
}

// What each argument of an intrinsic array (or grid) method is: a length or position ('n'), an element
// ('e'), a function ('f'), one that no form of the method takes ('x') or anything else ('?'), by the
// operation and the count of arguments.
std::string array_argument_kinds(const std::string& symbol, size_t count) {
    static const std::unordered_set<std::string> counting = {"resize", "reserve", "remove_at", "remove_range"};
    const std::string prefix = "zoq_intrinsic_array_";
    if (symbol == "zoq_intrinsic_grid_resize") return std::string(count, 'n');
    if (!symbol.starts_with(prefix)) return std::string(count, '?');
    const std::string operation = symbol.substr(prefix.size());
    if (counting.count(operation)) return std::string(count, 'n');
    if (operation == "insert_last" && count == 1) return "e";
    if ((operation == "insert_at" || operation == "find") && count == 2) return "ne";
    if (operation == "find" && count == 1) return "e";
    if (operation == "insert_at" && count == 1) return "x";
    // sort(less, start, count) and sort_ascending(start, count)
    if (operation == "sort_callback" && count > 0) return "f" + std::string(count - 1, 'n');
    if (operation == "sort" && count == 2) return "nn";
    return std::string(count, '?');
}

// The parameter that an element argument goes to: find takes a handle of a const object too.
SemanticType element_parameter(const std::string& symbol, const SemanticType& array) {
    SemanticType element = element_type(array);
    if (symbol == "zoq_intrinsic_array_find" && element.is_handle) element.is_const = true;
    return element;
}

// The order that sort takes: a lambda, or a function (named or held by a funcdef handle) of exactly
// the signature "bool less(const T&in, const T&in)" for elements T; a var or any is seen at run time.
bool is_sort_order(const Expr* expression, const ExprResult& argument, const SemanticType& array,
                   const CallSite& site) {
    const SemanticType& type = argument.type;
    if (node_cast<const LambdaExpr>(expression) || type.name == "var" || type.name == "any" || type.name == "?")
        return true;
    std::vector<ParameterInfo> less(2);
    for (ParameterInfo& parameter : less) {
        parameter.type = element_type(array);
        parameter.type.is_const = true;
        parameter.type.reference = reference_in;
    }
    const auto orders = [&](const SemanticType& returned, const std::vector<ParameterInfo>& parameters) {
        return type_is_named(returned, "bool") && !returned.is_const && returned.reference == reference_none &&
               same_parameter_signature(parameters, less);
    };
    if (argument.kind == symbol_function) {
        const PositionList& named = functions_named(site.model, argument.symbol);
        return std::any_of(named.begin(), named.end(), [&](size_t position) {
            const FunctionInfo& function = site.model.functions[position];
            return orders(function.return_type, function.parameters);
        });
    }
    const ClassInfo* funcdef = funcdef_of(type, site.scope, site.model);
    return funcdef && orders(funcdef_return_type(*funcdef), funcdef->parameters);
}

// Lengths and positions are numbers or enum values; an element converts to the element type.
bool takes_array_arguments(const std::string& symbol, const SemanticType& array, const CallSite& site) {
    const std::string kinds = array_argument_kinds(symbol, site.arguments.size());
    const std::vector<ExprResult> values = selection_values(site);
    for (size_t i = 0; i < kinds.size(); ++i) {
        const ExprResult& argument = values[i];
        const SemanticType& type = argument.type;
        const bool plain = !type.is_handle && !type.is_array;
        if (kinds[i] == 'x') return false;
        if ((!argument.has_type && argument.kind != symbol_function) || kinds[i] == '?') continue;
        if (kinds[i] == 'f' && !is_sort_order(site.call.arguments[i].get(), argument, array, site)) return false;
        if (kinds[i] == 'n' && !(plain && (is_numeric_type(type) || is_enum_type(type, site.model) ||
                                           type.name == "var" || type.name == "any" || type.name == "?")))
            return false;
        // A list for an array element is checked item by item (check_element_lists).
        const SemanticType element = element_parameter(symbol, array);
        if (kinds[i] == 'e' && !(argument.is_list && element.is_array) &&
            conversion_cost(argument, element, site.model) < 0)
            return false;
    }
    return true;
}

// A brace list given for an element converts to the element type item by item.
void check_element_lists(CallSite& site, const std::string& symbol, const SemanticType& array) {
    const std::string kinds = array_argument_kinds(symbol, site.arguments.size());
    for (size_t i = 0; i < kinds.size(); ++i)
        if (kinds[i] == 'e' && site.arguments[i].is_list)
            check_implicit_conversion(site.context, site.call.arguments[i].get(), site.arguments[i],
                                      element_type(array), site.model);
}

// The declared parameter types of an intrinsic array method, where its elements go.
std::vector<SemanticType> array_parameters(const std::string& symbol, const SemanticType& array, size_t count) {
    const std::string kinds = array_argument_kinds(symbol, count);
    std::vector<SemanticType> parameters(count);
    for (size_t i = 0; i < count; ++i)
        if (kinds[i] == 'e') parameters[i] = element_parameter(symbol, array);
    return parameters;
}

// Adjustments the back end needs for a few intrinsic methods.
void complete_intrinsic(CallSite& site, const ExprResult& result) {
    CallExpr& call = site.call;
    const auto& a = site.arguments;
    if (result.symbol == "zoq_intrinsic_dict_set" && a.size() == 2 && a[1].has_type && !a[1].type.is_array &&
        (a[1].type.name == "any" || a[1].type.name == "dictionary")) {
        const auto* unary = node_cast<const UnaryExpr>(call.arguments[1].get());
        if (!unary || unary->op != TokenKind::at) {
            std::vector<std::string>& wrappers = call.resolution.write().argument_wrappers;
            wrappers.resize(2);
            wrappers[1] = "::zoq_copy_reference_value";
        }
    }
    // An any or dictionary holds an engine function as a handle of it.
    if ((result.symbol == "zoq_intrinsic_any_store" || result.symbol == "zoq_intrinsic_dict_set") && !a.empty())
        write_engine_function_value(call.arguments.back().get(), a.back(), site.scope, site.model, true);
    if (!site.object->type.is_array || !element_type(site.object->type).is_handle) return;
    const auto* member = node_cast<const MemberAccessExpr>(call.callee.get());
    const ClassInfo* funcdef = funcdef_of(element_type(site.object->type), site.scope, site.model);
    // Funcdef handles have no order nor comparison: sorting or searching them raises once the
    // array and the arguments are evaluated.
    if (funcdef && member && (member->member == "sort_ascending" || member->member == "sort_descending"))
        call.resolution.write().call_cpp_name = "::zoq_unordered_sort{\"" + unqualified_name(funcdef->name) + "\"}";
    if (funcdef && member && member->member == "find")
        call.resolution.write().call_cpp_name = "::zoq_uncomparable_find{\"" + unqualified_name(funcdef->name) + "\"}";
    const std::string kinds = array_argument_kinds(result.symbol, a.size());
    for (size_t i = 0; i < kinds.size(); ++i)
        if (kinds[i] == 'e')
            pass_into_handle_parameter(call.arguments[i].get(), element_type(site.object->type), site.model);
}

// A call that returns nothing, given to a method of the engine's other objects, whose parameters the
// intrinsic tables do not hold.
bool passes_void_to_engine_object(const CallSite& site, const SemanticType& object) {
    if (object.is_array || object.name == "string") return false;
    for (size_t i = 0; i < site.arguments.size(); ++i)
        if (is_plain_type_named(site.arguments[i], "void") && node_cast<const CallExpr>(site.call.arguments[i].get()))
            return true;
    return false;
}

// A function's name, of overloaded functions too, is an argument of the kind function, which no
// parameter of a string method takes.
const std::vector<ExprResult>& string_method_arguments(CallSite& site) {
    for (size_t i = 0; i < site.arguments.size(); ++i)
        if (names_any_function(site.call.arguments[i].get(), site.arguments[i], site.model, site.scope))
            site.arguments[i].kind = symbol_function;
    return site.arguments;
}

ExprResult object_call(CallSite& site, MemberAccessExpr& member, const ExprResult& callee) {
    const ExprResult* object = site.model.expression_results.find(member.object.get());
    static const ExprResult untyped;
    site.object = object ? object : &untyped;
    // A function has no members.
    if (names_any_function(member.object.get(), *site.object, site.model, site.scope)) {
        report_error(site.model, context_file(site.context), member.member_position.line, member.member_position.column,
                     "No matching symbol '" + member.member + "'");
        return ExprResult();
    }
    if (!site.object->has_type) return call_without_candidates(site, callee);
    SemanticType type = site.object->type;
    type.is_const = type.is_const || is_this_of_const_method(member.object.get(), site.context);
    if (!type.is_array) {
        auto candidates = collect_method_candidates(site.model, type, site.scope, member.member, true);
        // A const object takes only the const methods of a script class.
        const bool any = !candidates.empty();
        if (type.is_const)
            std::erase_if(candidates, [](const FunctionInfo* method) { return !method->is_api && !method->is_const; });
        if (!candidates.empty()) return select_and_complete(site, candidates);
        if (any) {
            report_error(site.model, context_file(site.context), member.member_position.line,
                         member.member_position.column,
                         "No matching signatures to '" + unqualified_name(type.name) + "::" + member.member + "(" +
                             argument_list_text(site, true, true) + ") const'");
            return ExprResult();
        }
    }
    ExprResult result;
    if (compile_intrinsic_method(type, member.member, site.arguments, result)) {
        // An engine object's method takes a function as a value of any type: of overloaded functions, none.
        FunctionInfo of_any_values;
        of_any_values.variadic = true;
        if (!type.is_array && type.name != "string" && report_overloaded_function_argument(site, {&of_any_values}))
            return result;
        if (!type.is_array && !type.is_handle && type.name == "string") {
            std::vector<SemanticType> parameters;
            // A literal is a const string.
            const bool const_string = type.is_const || node_cast<const StringExpr>(member.object.get());
            const int32_t fit = check_string_method_signatures(member.member, string_method_arguments(site), site.model,
                                                               &parameters, const_string);
            if (fit)
                report_error(
                    site.model, context_file(site.context), member.member_position.line, member.member_position.column,
                    std::string(fit == 2 ? "Multiple" : "No") + " matching signatures to 'string::" + member.member +
                        "(" + argument_list_text(site, true, true) + ")" + (const_string ? " const'" : "'"));
            convert_to_declared_parameters(site, parameters);
        }
        if (type.is_array)
            for (auto& argument : site.call.arguments)
                read_string_elements_as_bytes(argument.get(), element_type(type), site.model);
        const std::optional<size_t> written = written_intrinsic_argument(result.symbol, site.arguments.size());
        if (const Expr* unwritten =
                written ? unwritten_output(site.call.arguments[*written].get(), site.arguments[*written], site.model)
                        : nullptr) {
            const SourcePosition at = expression_start_position(unwritten);
            report_error(site.model, context_file(site.context), at.line, at.column,
                         "Output argument expression is not assignable");
        }
        if (passes_void_to_engine_object(site, type))
            report_error(site.model, context_file(site.context), member.member_position.line,
                         member.member_position.column,
                         "No matching signatures to '" + unqualified_name(type.name.substr(0, type.name.find('<'))) +
                             "::" + member.member + "(" + argument_list_text(site, true, false) + ")'");
        if (type.is_array)
            convert_to_declared_parameters(site, array_parameters(result.symbol, type, site.arguments.size()));
        const bool grid = !type.is_array && result.symbol == "zoq_intrinsic_grid_resize";
        const bool takes = (!type.is_array && !grid) || takes_array_arguments(result.symbol, type, site);
        if (!takes)
            report_error(site.model, context_file(site.context), member.member_position.line,
                         member.member_position.column,
                         "No matching signatures to '" + std::string(grid ? "grid" : "array") + "::" + member.member +
                             "(" + argument_list_text(site, true, true) + ")'");
        else if (is_const_container(type) && changes_container(result.symbol))
            report_error(site.model, context_file(site.context), member.member_position.line,
                         member.member_position.column,
                         "No matching signatures to '" +
                             (type.is_array ? std::string("array") : type.name.substr(0, type.name.find('<'))) +
                             "::" + member.member + "(" + argument_list_text(site, true, false) + ") const'");
        if (takes && type.is_array) check_element_lists(site, result.symbol, type);
        complete_intrinsic(site, result);
        return result;
    }
    if (const FieldInfo* field = find_type_member(site.model, type, site.scope, member.member)) {
        // A funcdef field is called as its function; a number, bool, enum or string one is no function.
        if (const ClassInfo* funcdef = funcdef_of(field->type, site.scope, site.model))
            return funcdef_call(site, *funcdef);
        const SemanticType& held = field->type;
        if (!held.is_handle && !held.is_array &&
            (is_primitive_type_name(held.name) || held.name == "string" || is_enum_type(held, site.model)))
            report_error(site.model, context_file(site.context), member.member_position.line,
                         member.member_position.column,
                         "Expression doesn't form a function call. '" + member.member +
                             "' evaluates to the non-function type '" + script_type_name(held) + "'");
        // An object field is called through its opCall methods, as a variable is.
        else if (calls_object_without_call_operator(site, held))
            report_error(site.model, context_file(site.context), member.member_position.line,
                         member.member_position.column,
                         "No matching signatures to '" +
                             (held.is_array ? std::string("array")
                                            : unqualified_name(held.name.substr(0, held.name.find('<')))) +
                             "::" + member.member + "(" + argument_list_text(site, true, true) + ")'");
        else if (lookup_scoped_name(site.model, held.name, site.scope)) {
            SemanticType seen = held;
            seen.is_const = held.is_const || (type.is_const && !held.is_handle);
            return call_operator_call(site, member.member, seen);
        } else
            return ExprResult();
        return typed(resolve_type_text("void"));
    }
    if (callee.kind == symbol_property && !callee.symbol.empty())
        return property_call(site, callee, member.member, member.member_position);
    return call_without_candidates(site, callee);
}

} // namespace

const IdentifierExpr* overloaded_function_argument(const std::vector<const Expr*>& nodes,
                                                   const std::vector<ExprResult>& values,
                                                   const std::vector<const FunctionInfo*>& candidates,
                                                   const std::string& scope, const CompilationModel& model) {
    for (size_t i = 0; i < values.size() && i < nodes.size(); ++i) {
        const auto* name = node_cast<const IdentifierExpr>(without_handle_mark(nodes[i]));
        if (!name || values[i].has_type || find_functions_by_name(model, scope, name->name).size() < 2) continue;
        const bool any_value = std::any_of(candidates.begin(), candidates.end(), [&](const FunctionInfo* f) {
            if (i >= f->parameters.size()) return f->variadic;
            const std::string& type = f->parameters[i].type.name;
            return type == "?" || type == "any" || type == "var";
        });
        if (any_value) return name;
    }
    return nullptr;
}

std::vector<ExprResult> selection_values(const std::vector<const Expr*>& nodes, std::vector<ExprResult> values,
                                         const std::string& scope, const CompilationModel& model) {
    for (size_t i = 0; i < values.size() && i < nodes.size(); ++i) {
        // A scoped function name is typed as its return type, which it does not give.
        if (const auto* scoped = node_cast<const MemberAccessExpr>(without_handle_mark(nodes[i]));
            scoped && scoped->is_scope_access && values[i].kind == symbol_function) {
            values[i].has_type = false;
            continue;
        }
        const auto* name = node_cast<const IdentifierExpr>(without_handle_mark(nodes[i]));
        if (!name || values[i].has_type || values[i].kind != symbol_none) continue;
        const auto functions = find_functions_by_name(model, name->is_global_scope ? std::string() : scope, name->name);
        if (functions.size() < 2) continue;
        values[i].kind = symbol_function;
        values[i].symbol = functions.front()->name;
    }
    return values;
}

namespace {

// A number, bool or enum stored in a global, a field or an array element is shown as a reference, as
// is a string global; a constant number is its value.
bool shown_as_reference(const Expr* argument, const ExprResult& value, const SemanticType& type,
                        const CompilationModel& model) {
    const bool text = type.name == "string";
    if (value.kind == symbol_global) return text || !type.is_const;
    const auto* index = node_cast<const IndexExpr>(argument);
    const ExprResult* object =
        index && !index->indexed_property ? model.expression_results.find(index->object.get()) : nullptr;
    return !text && (value.kind == symbol_member_field || (object && object->has_type && object->type.is_array));
}

} // namespace

std::string argument_list_text(const CallSite& site, bool literal_const, bool call_forms) {
    std::string text;
    for (size_t i = 0; i < site.arguments.size(); ++i) {
        const Expr* argument = site.call.arguments[i].get();
        const ExprResult& value = site.arguments[i];
        std::string entry = "?";
        if (node_cast<const ArrayLiteralExpr>(argument)) {
            entry = "{...}";
        } else if (const auto* lambda = node_cast<const LambdaExpr>(argument); call_forms && lambda) {
            entry = lambda_type_text(*lambda);
        } else if (const auto* name = node_cast<const IdentifierExpr>(without_handle_mark(argument));
                   call_forms && name &&
                   (value.kind == symbol_function || names_any_function(name, value, site.model, site.scope))) {
            // A method is shown by its class.
            const auto functions = find_functions_by_name(site.model, site.scope, name->name);
            entry = (names_method(name, value, site.model, site.scope) && !functions.empty()
                         ? unqualified_name(functions.front()->owner)
                         : std::string()) +
                    "::" + name->name;
        } else if (const auto* scoped = node_cast<const MemberAccessExpr>(without_handle_mark(argument));
                   call_forms && scoped && scoped->is_scope_access && value.kind == symbol_function) {
            entry = expression_scoped_name(scoped);
        } else if (value.has_type && !is_string_or_primitive_type(value.type) &&
                   !is_enum_type(value.type, site.model)) {
            entry = conversion_source_text(argument, value, site.model, false);
        } else if (value.has_type) {
            SemanticType type = value.type;
            const bool literal = node_cast<const StringExpr>(argument) != nullptr;
            type.is_const = type.is_const || is_numeric_constant_expression(argument) || (literal_const && literal) ||
                            value.kind == symbol_enum_value;
            entry = script_type_name(type) + (shown_as_reference(argument, value, type, site.model) ? "&" : "");
        }
        text += (i ? ", " : "") + entry;
    }
    return text;
}

namespace {

std::vector<const Expr*> argument_nodes(const CallSite& site) {
    std::vector<const Expr*> nodes;
    for (const auto& argument : site.call.arguments) nodes.push_back(argument.get());
    return nodes;
}

std::vector<ExprResult> selection_values(const CallSite& site) {
    return selection_values(argument_nodes(site), site.arguments, site.scope, site.model);
}

// The messages of a call that no single candidate takes.
void report_no_choice(CallSite& site, const std::vector<const FunctionInfo*>& candidates, bool ambiguous) {
    CallExpr& call = site.call;
    const Expr* callee = call.callee.get();
    const std::string count = ambiguous ? "Multiple" : "No";
    const auto at = [&site](const ASTNode& node, const std::string& message) {
        report_error(site.model, node.file.empty() ? context_file(site.context) : node.file.str(), node.line,
                     node.column, message);
    };
    if (site.super_call) {
        at(*callee, count + " matching signatures to '" + unqualified_name(site.context.current_class) + "::super(" +
                        argument_list_text(site, true, false) + ")'");
        return;
    }
    if (!ambiguous && has_placeholder_argument(call.arguments)) {
        at(*callee, "No matching signatures to '" + site.name + "(" + argument_list_text(site, false, false) + ")'");
        return;
    }
    if (!ambiguous && candidates.size() == 1 && candidates[0]->parameters.size() == site.arguments.size()) {
        // A set-only property meant for an output parameter is not read.
        for (size_t i = 0; i < site.arguments.size(); ++i)
            if (candidates[0]->parameters[i].type.reference == reference_out)
                withdraw_unread_property(site.context, site.model, call.arguments[i].get());
        if (const auto unwritable = unwritable_argument(candidates[0]->parameters, site.arguments, site.model)) {
            // A property is reported at its member, arithmetic at its last operator.
            const Expr* argument = call.arguments[unwritable->position].get();
            const auto* arithmetic = node_cast<const BinaryExpr>(argument);
            const SourcePosition start = node_cast<const MemberAccessExpr>(argument) &&
                                                 site.arguments[unwritable->position].kind == symbol_property
                                             ? SourcePosition{argument->line, argument->column}
                                         : arithmetic && arithmetic->operator_line > 0
                                             ? SourcePosition{arithmetic->operator_line, arithmetic->operator_column}
                                             : expression_start_position(argument);
            report_error(site.model, context_file(site.context), start.line, start.column, unwritable->message);
            return;
        }
    }
    std::string owner;
    if (site.object && site.object->has_type)
        owner = (site.object->type.is_array ? std::string("array") : unqualified_name(site.object->type.name)) + "::";
    // A method called on this without it is shown by its class.
    else if (!candidates.empty() && !candidates.front()->owner.empty() && !candidates.front()->is_constructor &&
             node_cast<const IdentifierExpr>(callee) && unqualified_name(candidates.front()->name) == site.name)
        owner = unqualified_name(candidates.front()->owner) + "::";
    // A function named through its namespace is shown so, where its name starts.
    const auto* member = node_cast<const MemberAccessExpr>(callee);
    const bool scoped = member && member->is_scope_access;
    const std::string message = count + " matching signatures to '" + owner +
                                (scoped ? expression_scoped_name(member) : site.name) + "(" +
                                argument_list_text(site, true, true) + ")'";
    if (scoped) {
        const SourcePosition start = expression_start_position(member);
        report_error(site.model, context_file(site.context), start.line, start.column, message);
    } else if (member && member->member_position.line > 0) {
        report_error(site.model, context_file(site.context), member->member_position.line,
                     member->member_position.column, message);
    } else if (node_cast<const ConditionalExpr>(callee) && call.open_position.line > 0) {
        report_error(site.model, context_file(site.context), call.open_position.line, call.open_position.column,
                     message);
    } else if (all_constructors(candidates) || call.constructor_call || node_cast<const IdentifierExpr>(callee)) {
        at(*callee, message);
    } else {
        report_at_statement(site.context, site.model, message);
    }
}

// A call through a funcdef handle: the arguments are checked as for a function of its signature.
ExprResult funcdef_call(CallSite& site, const ClassInfo& funcdef) {
    FunctionInfo signature;
    signature.name = site.name;
    signature.return_type = funcdef_return_type(funcdef);
    signature.parameters = funcdef.parameters;
    const std::vector<const FunctionInfo*> candidates{&signature};
    if (report_overloaded_function_argument(site, candidates)) return typed(signature.return_type);
    const OverloadChoice choice =
        select_overload(candidates, selection_values(site), site.model, &site.call.argument_names);
    if (!choice.function) report_no_choice(site, candidates, false);
    std::vector<SemanticType> parameters;
    for (const ParameterInfo& parameter : funcdef.parameters) parameters.push_back(parameter.type);
    if (!choice.function || !site.call.argument_names.empty()) return typed(signature.return_type);
    convert_to_declared_parameters(site, parameters);
    // An object constructed or returned for a handle parameter is held by the handle, as in a function's call.
    for (size_t i = 0; i < parameters.size() && i < site.call.arguments.size(); ++i) {
        pass_into_handle_parameter(site.call.arguments[i].get(), parameters[i], site.model);
        check_out_constructible(parameters[i], site.call.arguments[i].get(), context_file(site.context), site.scope,
                                site.model);
    }
    return typed(signature.return_type);
}

// Bare enum value names that several enums define take the enum of the
// parameter at their position.
void settle_ambiguous_enum_arguments(CallSite& site, const std::vector<const FunctionInfo*>& candidates) {
    for (size_t i = 0; i < site.arguments.size(); ++i) {
        if (!site.arguments[i].ambiguous_enum) continue;
        if (i < site.call.argument_names.size() && !site.call.argument_names[i].empty()) continue;
        const auto* name = node_cast<const IdentifierExpr>(site.call.arguments[i].get());
        for (const FunctionInfo* candidate : candidates) {
            if (!name || i >= candidate->parameters.size()) continue;
            const SemanticType& type = candidate->parameters[i].type;
            const ClassInfo* record = type.is_handle || type.is_array
                                          ? nullptr
                                          : lookup_scoped_name(site.model, type.name, name_scope(candidate->name));
            if (!record || !record->is_enum) continue;
            bool declares = false;
            for (const EnumValueInfo& value : record->enum_values) declares = declares || value.name == name->name;
            if (!declares) continue;
            site.arguments[i] =
                resolve_ambiguous_enum_result(site.arguments[i], site.call.arguments[i].get(), type, site.model);
            break;
        }
    }
}

// The selection again with every type name qualified from where it was
// written: the arguments from the call's scope, the parameters from their
// function's. Array values carry qualified names, declarations do not.
OverloadChoice select_with_qualified_names(const CallSite& site, const std::vector<const FunctionInfo*>& candidates) {
    std::vector<FunctionInfo> qualified;
    qualified.reserve(candidates.size());
    for (const FunctionInfo* candidate : candidates) {
        FunctionInfo copy = *candidate;
        for (ParameterInfo& parameter : copy.parameters)
            parameter.type = qualify_type_names(parameter.type, site.model, name_scope(candidate->name));
        qualified.push_back(std::move(copy));
    }
    std::vector<const FunctionInfo*> pointers;
    for (const FunctionInfo& copy : qualified) pointers.push_back(&copy);
    std::vector<ExprResult> arguments = selection_values(site);
    for (ExprResult& argument : arguments)
        if (argument.has_type) argument.type = qualify_type_names(argument.type, site.model, site.scope);
    OverloadChoice choice = select_overload(pointers, arguments, site.model, &site.call.argument_names);
    for (size_t i = 0; i < pointers.size(); ++i)
        if (choice.function == pointers[i]) choice.function = candidates[i];
    return choice;
}

// A method named without a call is no value: only a delegate (a funcdef constructed from it) is.
bool passes_method(const CallSite& site) {
    for (size_t i = 0; i < site.arguments.size(); ++i)
        if (const Expr* named = without_handle_mark(site.call.arguments[i].get());
            names_method_value(site.call.arguments[i].get(), site.arguments[i]) ||
            (node_cast<const IdentifierExpr>(named) && names_method(named, site.arguments[i], site.model, site.scope)))
            return true;
    return false;
}

bool report_overloaded_function_argument(CallSite& site, const std::vector<const FunctionInfo*>& candidates) {
    const IdentifierExpr* overloaded =
        overloaded_function_argument(argument_nodes(site), site.arguments, candidates, site.scope, site.model);
    if (overloaded)
        report_error(site.model, context_file(site.context), overloaded->line, overloaded->column,
                     "Multiple matching signatures to '::" + overloaded->name + "'");
    return overloaded;
}

ExprResult select_and_complete(CallSite& site, const std::vector<const FunctionInfo*>& candidates) {
    if (report_overloaded_function_argument(site, candidates)) return ExprResult();
    if (passes_method(site)) {
        report_no_choice(site, candidates, false);
        report_at_statement(site.context, site.model,
                            "Can't pass class method as arg directly. Use a delegate object instead");
        return ExprResult();
    }
    settle_ambiguous_enum_arguments(site, candidates);
    OverloadChoice choice = select_overload(candidates, selection_values(site), site.model, &site.call.argument_names);
    if (!choice.function) choice = select_with_qualified_names(site, candidates);
    const bool dictionary_value = converts_dictionary_value_among_overloads(choice, site.arguments);
    if (!choice.function || choice.ambiguous || dictionary_value) {
        report_no_choice(site, candidates, choice.ambiguous && !dictionary_value);
        return ExprResult();
    }
    return complete_call(site, choice);
}

} // namespace

void order_arguments(CallSite& site, bool converted, const std::vector<bool>& constructed) {
    CallExpr& call = site.call;
    if (!site.context.in_function_body || call.arguments.size() < 2) return;
    std::vector<bool> set(call.arguments.size(), false);
    size_t collected = 0;
    bool effects = false;
    for (size_t i = 0; i < call.arguments.size(); ++i) {
        const Expr* argument = call.arguments[i].get();
        const bool name = node_cast<const IdentifierExpr>(argument) || node_cast<const MemberAccessExpr>(argument);
        const bool builds = i < constructed.size() && constructed[i];
        if (!builds && (is_literal_expression(argument) || (name && names_callable(site.arguments[i])))) continue;
        set[i] = true;
        ++collected;
        effects = effects || builds || expression_has_side_effects(argument) ||
                  calls_hidden_method(argument, site.scope, site.model);
    }
    if (collected < 2 || !(effects || converted)) return;
    call.ordered_arguments = true;
    call.resolution.write().ordered_argument_set = std::move(set);
}

namespace {

ExprResult resolve_call(CallSite& site, const ExprResult& callee);

// The interpreter compiles no argument of a call whose name it cannot find: the name is reported
// alone.
void withdraw_argument_reports(CallSite& site, size_t first, size_t last) {
    const std::string unknown = "No matching symbol '" + site.name + "'";
    const auto reports_name = [&](const Diagnostic& diagnostic) {
        return diagnostic.severity == Diagnostic::error && diagnostic.message == unknown;
    };
    const auto& diagnostics = site.model.diagnostics;
    if (std::none_of(diagnostics.begin() + static_cast<std::ptrdiff_t>(last), diagnostics.end(), reports_name)) return;
    for (size_t i = first; i < last; ++i) withdraw_diagnostic(site.model, i);
}

} // namespace

ExprResult compile_call(AnalysisContext& context, CallExpr& call, const ExprResult& callee, ScopeStack& scopes,
                        const std::string& scope, CompilationModel& model) {
    CallSite site{context, call, scopes, scope, model, {}, {}, nullptr, false};
    const size_t first = model.diagnostics.size();
    compile_arguments(site);
    const size_t last = model.diagnostics.size();
    ExprResult result = resolve_call(site, callee);
    if (last > first) withdraw_argument_reports(site, first, last);
    return result;
}

namespace {

ExprResult resolve_call(CallSite& site, const ExprResult& callee) {
    AnalysisContext& context = site.context;
    CallExpr& call = site.call;
    CompilationModel& model = site.model;
    const std::string& scope = site.scope;
    // The call's own messages stand at the called name, not at its last argument; where no name
    // is called, at the "(".
    const bool called_name =
        node_cast<IdentifierExpr>(call.callee.get()) || node_cast<MemberAccessExpr>(call.callee.get());
    if (const Expr* at = call.callee ? call.callee.get() : &call; at->line > 0) {
        const bool at_open = !called_name && call.open_position.line > 0;
        context.current_file = at->file.str();
        context.current_line = at_open ? call.open_position.line : at->line;
        context.current_column = at_open ? call.open_position.column : at->column;
    }
    move_void_argument(site);
    order_arguments(site);
    if (refuses_parenthesised_callee(site, callee)) return ExprResult();
    Expr* node = call.callee.get();
    if (auto* name = node_cast<IdentifierExpr>(node)) site.name = name->name;
    if (auto* member = node_cast<MemberAccessExpr>(node)) site.name = member->member;
    const ClassInfo* named =
        lookup_scoped_name(model, expression_scoped_name(node), node ? lookup_origin(site, *node) : scope);
    if (named && named->is_enum &&
        (site.arguments.empty() ||
         (site.arguments.size() == 1 && site.arguments[0].has_type && is_numeric_type(site.arguments[0].type))))
        return enum_conversion(site, *named);
    if (named && named->is_enum && site.arguments.size() > 1) {
        report_error(model, context_file(context), call.open_position.line, call.open_position.column,
                     "A cast operator has one argument");
        return ExprResult();
    }
    if (named && named->is_enum && !named->is_api && site.arguments.size() == 1) {
        check_converted_argument(site, expression_start_position(node), resolve_type_text("int"), named->name);
        return typed(resolve_type_text(scope_independent_name(model, named->name)));
    }
    if (auto* name = node_cast<IdentifierExpr>(node)) return identifier_call(site, *name, callee);
    if (auto* member = node_cast<MemberAccessExpr>(node)) {
        if (!member->is_scope_access) return object_call(site, *member, callee);
        const auto candidates = scope_candidates(site, *member);
        if (!candidates.empty() && calls_method_without_object(site, *member, *candidates.front())) return ExprResult();
        if (!candidates.empty()) return select_and_complete(site, candidates);
        if (const std::string refused = scoped_uncallable_message(site, callee, *member); !refused.empty()) {
            const SourcePosition at = expression_start_position(member);
            report_error(model, context_file(context), at.line, at.column, refused);
            return ExprResult();
        }
        // A namespace's typedef of a number converts its value as the number's type does.
        if (const SemanticType aliased =
                named && named->is_typedef
                    ? through_typedef(resolve_type_text(scope_independent_name(model, named->name)), model)
                    : SemanticType();
            is_primitive_type_name(aliased.name) && aliased.name != "void" && site.arguments.size() == 1) {
            check_converted_argument(site, expression_start_position(member), aliased, script_type_name(aliased));
            return typed(aliased);
        }
        if (!callee.has_type && in_script_scope(site, *member)) {
            const SourcePosition at = expression_start_position(member);
            const IdentifierExpr* first = leftmost_identifier(member);
            report_error(model, context_file(context), at.line, at.column,
                         "No matching symbol '" + std::string(first && first->is_global_scope ? "::" : "") +
                             expression_scoped_name(member) + "'");
            return ExprResult();
        }
        if (callee.kind == symbol_property && !callee.symbol.empty())
            return property_call(site, callee, member->member, member->member_position);
        return call_without_candidates(site, callee);
    }
    return value_call(site, callee);
}

} // namespace

} // namespace ZOQ::Compiler
