/*
 * Finishes a call once its overload is chosen: complete_call checks access, settles the C++ text
 * of the callee, binds the given arguments to their parameters, fills in defaults, fixes the
 * evaluation order and returns the typed result. The steps share the call site and the call's
 * resolution, whose argument_wrappers hold the C++ type or helper put around an argument. An empty
 * wrapper means no conversion is chosen yet, and most steps fill only empty ones, so their order
 * decides which conversion wins. Wrappers are indexed by written argument, defaults by declared
 * parameter, and the choice's binding maps from parameter to argument.
 */
#include <algorithm>

#include "frontend/ast.h"
#include "frontend/cpp_identifier.h"
#include "frontend/expression_effects.h"
#include "registry/compiler_options.h"
#include "semantic/analysis_context.h"
#include "semantic/call_utilities.h"
#include "semantic/compilation_model.h"
#include "semantic/conversion_cost.h"
#include "semantic/conversion_operators.h"
#include "semantic/cpp_names.h"
#include "semantic/discarded_out_argument.h"
#include "semantic/expression_text.h"
#include "semantic/expressions/call_argument_targets.h"
#include "semantic/expressions/call_expressions.h"
#include "semantic/expressions/class_operators.h"
#include "semantic/expressions/default_argument_use.h"
#include "semantic/expressions/engine_defaults.h"
#include "semantic/expressions/expression_compiler.h"
#include "semantic/expressions/identifier_text.h"
#include "semantic/expressions/implicit_conversion.h"
#include "semantic/expressions/indexed_properties.h"
#include "semantic/expressions/member_access_checks.h"
#include "semantic/method_pointers.h"
#include "semantic/model_index.h"
#include "semantic/name_resolution.h"
#include "semantic/numeric_types.h"
#include "semantic/overload_selection.h"
#include "semantic/owned_values.h"
#include "semantic/scoped_lookup.h"
#include "semantic/script_type_name.h"
#include "semantic/shared_code.h"
#include "semantic/statement_flow.h"
#include "semantic/statements/class_bases.h"
#include "semantic/statements/constructor_resolution.h"
#include "semantic/statements/control_flow.h"
#include "semantic/type_predicates.h"
#include "semantic/type_text_utilities.h"

namespace ZOQ::Compiler {
namespace {

// A name that the model does not know still gives text, spelled as a global C++ identifier.
std::string class_cpp_name(const std::string& name, const CompilationModel& model) {
    const ClassInfo* record = lookup_scoped_name(model, name, std::string());
    return record ? global_cpp_name(*record) : "::" + to_cpp_identifier(name);
}

bool is_free_script_function(const FunctionInfo& function) { return !function.is_api && function.owner.empty(); }

// The native name decides when there is one, so an engine function with another script name counts
// as well; a non-variadic function of the same name does not.
bool is_print_function(const FunctionInfo& function) {
    const std::string& name = function.native_name.empty() ? function.name : function.native_name;
    return function.is_api && function.variadic && (name == "print" || name == "println" || name == "printf");
}

// An engine function named as a printed value is given as a lambda that forwards to it; its handle
// is the handle of one.
void forward_engine_function_arguments(CallSite& site) {
    for (size_t i = 0; i < site.arguments.size(); ++i) {
        Expr* argument = site.call.arguments[i].get();
        if (is_handle_expression(argument)) {
            write_engine_function_value(argument, site.arguments[i], site.scope, site.model, true);
            continue;
        }
        auto* name = node_cast<IdentifierExpr>(argument);
        // An argument that already has a type, or a name whose C++ text is settled, is an ordinary
        // value and stays as it is.
        if (!name || site.arguments[i].has_type || !name->texts->cpp_text.empty()) continue;
        const std::vector<const FunctionInfo*> found = find_functions_by_name(site.model, site.scope, name->name);
        // An overloaded name is left alone, as one forwarding lambda could not tell which function
        // is meant. The right side is evaluated before the assignment, so the lambda wraps the
        // name's text as it stood.
        if (found.size() == 1 && found.front()->is_api)
            name->texts.write().cpp_text = forwarding_lambda_text(emit_expression_text(name));
    }
}

// "No matching signatures to 'C::set_p(index, written)'" at the member (or the index) that an output
// parameter writes through its set accessor.
void report_setter_signature(CallSite& site, const Expr* argument, const SemanticType& written) {
    // For `o.p[i]` the property is `o.p`, the setter is "set_p", and the type of `i` is listed
    // before the written type. For a bare name `p` there is neither object nor key, which leaves
    // "set_p(" and the written type.
    const auto* index = node_cast<const IndexExpr>(argument);
    const Expr* property = index ? index->object.get() : argument;
    const auto* member = node_cast<const MemberAccessExpr>(property);
    const auto* name = node_cast<const IdentifierExpr>(property);
    const ExprResult* object = member ? site.model.expression_results.find(member->object.get()) : nullptr;
    const ExprResult* key = index ? site.model.expression_results.find(index->index.get()) : nullptr;
    const std::string setter = "set_" + (member ? std::string(member->member) : name ? name->name : std::string());
    // A method is shown with the class that declares it.
    const std::vector<const FunctionInfo*> methods =
        object && object->has_type
            ? collect_method_candidates(site.model, value_type_of(object->type), site.scope, setter, false)
            : std::vector<const FunctionInfo*>();
    std::string signature = methods.empty() ? setter : unqualified_name(methods.front()->owner) + "::" + setter;
    signature += "(";
    if (key && key->has_type)
        signature +=
            (key->type.name == "null" ? std::string("<null handle>") : expression_type_text(index->index.get(), *key)) +
            ", ";
    report_error(site.model, context_file(site.context), argument->line, argument->column,
                 "No matching signatures to '" + signature + script_type_name(written) + ")'");
}

// A set accessor taking its value by reference takes only a value of the property's own type.
bool reports_unconverted_setter_value(CallSite& site, const Expr* argument, const ExprResult& value,
                                      const SemanticType& written) {
    // Reference and const are taken off so that the bare types are compared; the caller has
    // already stripped `written` in the same way. A `float` written to an `int` property is
    // reported, while a setter that does not take its value by inout reference passes.
    SemanticType property = value.type;
    property.reference = reference_none;
    property.is_const = false;
    if (value.setter_reference != reference_inout || types_equal(property, written)) return false;
    report_setter_signature(site, argument, written);
    return true;
}

// A property given to an output parameter takes what the parameter writes through its set accessor
// after the call, an indexed one at the index given; an element is no such target.
void pass_output_property(CallSite& site, Expr* argument, const ExprResult& value, const SemanticType& type,
                          const std::string& scope) {
    if (type.reference != reference_out || !sets_output_property(value, site.model)) return;
    // An index expression is a valid target when it resolves to an indexed property with a single
    // index. An array element or a property with further indices is reported at the start of the
    // whole expression.
    if (const auto* index = node_cast<const IndexExpr>(argument);
        index && (!index->indexed_property || !index->more_indices.empty())) {
        const SourcePosition at = expression_start_position(argument);
        report_error(site.model, context_file(site.context), at.line, at.column,
                     "Output argument expression is not assignable");
        return;
    }
    // The value handed to the setter is a plain one, so the parameter's reference and const are
    // dropped before its type is recorded on the argument and compared with the property's.
    SemanticType written = type;
    written.reference = reference_none;
    written.is_const = false;
    argument->annotate().property_slot_type = scoped_cpp_type_text(written, scope, site.model);
    withdraw_unread_property(site.context, site.model, argument);
    const auto* index = node_cast<const IndexExpr>(argument);
    // The checks go from a refused index to the value's type to the index's reference, and a
    // report ends the function, so one argument does not collect the errors of several checks.
    if (index && index->setter_index_refused) return report_setter_signature(site, argument, written);
    if (reports_unconverted_setter_value(site, argument, value, written)) return;
    if (index && index->setter_index_reference)
        report_unwritable_index(site.context, *index, index->setter_index_reference, site.model);
}

// The object behind the handle that a cast method gives is the one a copied parameter takes: it
// is not copied (a const one is).
void adopt_cast_object(Expr& argument, const ExprResult& value, const SemanticType& type, std::string& wrapper,
                       const CompilationModel& model) {
    // This works on the wrapper text already chosen for an owned copy, so that text must be set
    // first. Looking for the suffix keeps "::zoq_adopt" from being appended twice. A method named
    // "get", a handle parameter or another kind of wrapper leaves the argument unchanged.
    const std::string& method = argument.annotations().implicit_cast_method;
    if (method.empty() || method == "get" || type.is_handle || !wrapper.starts_with("::zoq_owned_value<") ||
        wrapper.ends_with("::zoq_adopt"))
        return;
    const FunctionInfo* cast = find_implicit_cast_method(value.type, type, model);
    if (!cast || cast->return_type.is_const) return;
    // The adopting wrapper needs the handle itself, so the request to turn the cast's result into
    // a value is withdrawn.
    argument.annotate().implicit_cast_to_value = false;
    wrapper += "::zoq_adopt";
}

// The rules that tie one argument to its parameter.
class ArgumentBinding {
public:
    // Keeps references to the site and the function, so it must not outlive either. `scope` is the
    // namespace of the called function: parameter types are resolved where they were declared, not
    // where the call stands.
    ArgumentBinding(CallSite& site, const FunctionInfo& function)
        : site(site), function(function), scope(name_scope(function.name)),
          copy_member(is_copy_constructor_or_assignment(function, site.model)) {}

    // Ties argument `a` to parameter `j`; the two differ when arguments are named. The rules run
    // in order of precedence: once one of them sets the wrapper, later ones that ask for an empty
    // wrapper stand back. Moving a rule can therefore change which conversion an argument gets.
    void bind(size_t j, size_t a) {
        const ParameterInfo& parameter = function.parameters[j];
        const SemanticType& type = parameter.type;
        Expr* argument = site.call.arguments[a].get();
        const ExprResult& value = site.arguments[a];
        std::string& wrapper = site.call.resolution.write().argument_wrappers[a];
        record_discarded_out_argument(argument, type, scope, site.model);
        // This flag is indexed by parameter `j`, unlike the wrapper, which is indexed by argument
        // `a`.
        if (function.is_api && type.reference == reference_out && !is_primitive_or_enum_value(type, scope, site.model))
            site.call.resolution.write().out_object_parameters[j] = true;
        // A copy constructor or copy assignment gets a wrapper of its own further down, so no
        // owned copy is chosen for it here.
        if (!copy_member) wrapper = owned_value_type_text(type, scope, site.model);
        if (converts_through_script_constructor(call_result_value(argument, value), type, site.model)) {
            wrapper = constructed_argument_wrapper(type, wrapper, scope, site.model);
            // The vector stays empty until the first such argument, which lets
            // order_object_conversions test for "none" with empty().
            constructed.resize(site.call.arguments.size());
            constructed[a] = true;
        }
        adopt_new_object(argument, value, type, wrapper, site.model);
        // Both cases need the object behind the handle instead of the handle. adopt_cast_object
        // may withdraw the flag again, so it has to run after this.
        if (passes_handle_conversion(value, type) || (!type.is_handle && writes_across_handle(value, type, site.model)))
            argument->annotate().implicit_cast_to_value = true;
        record_implicit_cast(argument, value, type, site.model);
        adopt_cast_object(*argument, value, type, wrapper, site.model);
        if (value.kind == symbol_function && wrapper.empty() && type.is_handle && !function.is_api) {
            // The function becomes a handle of the funcdef, made by a cast that takes no const.
            SemanticType handle = type;
            handle.is_const = false;
            const ClassInfo* record = lookup_scoped_name(site.model, type.name, scope);
            if (record && record->is_funcdef && !type.is_array)
                wrapper = scoped_cpp_type_text(handle, scope, site.model);
        }
        if (wrapper.empty()) wrapper = argument_object_wrapper(value, type, scope, site.model);
        // An object, or a handle of other constness, for a constructor's handle of its own class is
        // made the handle first: C++ would as well give it to the class's copy constructor.
        if (wrapper.empty() && converts_for_own_handle(value, type)) {
            SemanticType handle = type;
            handle.reference = reference_none;
            wrapper = scoped_cpp_type_text(handle, scope, site.model);
        }
        // Replaces whatever the rules above chose, and by being non-empty keeps out the later ones
        // that want an empty wrapper. The const form follows the parameter's own constness.
        if (copy_member) {
            wrapper = type.is_const ? "::zoq_const_copy_constructor_argument" : "::zoq_copy_constructor_argument";
            adopt_constructed_value(argument);
            // Applies to an assignment method that takes its source by a mutable reference;
            // constructors are left out.
            if (!type.is_const && !function.is_constructor) pass_copy_to_mutable_reference(*argument, value);
        }
        // An any variable converts to a ref handle itself; one that a call gives is given by its handle.
        const bool made_any = value.type.name == "any" && node_cast<const CallExpr>(argument);
        // A plain object given for a ref parameter is passed through its handle. Handles, null and
        // values that are refs already go through unwrapped.
        if (type.name == "ref" && !type.is_array && wrapper.empty() && value.has_type && !value.type.is_handle &&
            value.type.name != "null" && value.type.name != "ref" && (value.type.name != "any" || made_any))
            wrapper = "::zoq_handle_of";
        // A var given for an `int` parameter is wrapped as "int". Output and inout parameters are
        // excluded, because a converted temporary could not carry the written value back to the
        // variable.
        if (wrapper.empty() && value.has_type && value.type.name == "var" && !value.type.is_array && !type.is_handle &&
            !type.is_array && type.reference != reference_out && type.reference != reference_inout &&
            is_primitive_type_name(type.name))
            wrapper = type.name;
        // A number or bool given for a string parameter becomes its text, also one that an object's
        // conversion gives.
        if (wrapper.empty() && value.has_type && primitive_becomes_string(value.type, type)) wrapper = "::string";
        // (A parameter's own copy of the string is made from that text.)
        const bool string_copy = type.name == "string" && type.reference == reference_in && !type.is_const &&
                                 !type.is_handle && !type.is_array;
        // An object whose conversion gives an `int`, passed for a string parameter, is wrapped as
        // "::zoq_text_through<int>": object to int, then int to text. For a string parameter that
        // owns its copy this replaces the wrapper chosen earlier, which does not include the step
        // through the number.
        if ((wrapper.empty() || string_copy) && value.has_type && !value.type.is_array &&
            !is_primitive_or_enum_value(value.type, scope, site.model))
            if (const auto conversion = conversion_method(value.type, type, site.model);
                conversion && primitive_becomes_string(conversion->method->return_type, type))
                wrapper = "::zoq_text_through<" + conversion->method->return_type.name + ">";
        pass_into_handle_parameter(argument, type, site.model);
        // An &out argument is a target and not a source, so the use noted when the argument was
        // compiled is taken back here.
        if (type.reference == reference_out) forget_uninitialised_use(argument);
        // Narrowing concerns values that flow into the function, hence by value and &in; the value
        // of an output argument is not what the parameter receives.
        if ((type.reference == reference_in || type.reference == reference_none) && value.has_type)
            check_constant_narrowing(site.context, argument, value, type, site.model, true, 0, 0);
        if (value.is_list) check_implicit_conversion(site.context, argument, value, type, site.model);
        annotate_array_literal(type, argument, site.model);
        read_string_elements_as_bytes(argument, type, site.model);
        pass_written_string_element(argument, type, site.model);
        pass_output_property(site, argument, value, type, scope);
        pass_written_argument(argument, value, type, context_file(site.context), scope, site.model);
        check_copyable(parameter, argument);
        check_out_constructible(type, argument, context_file(site.context), scope, site.model);
    }

    // The arguments that a constructor of their parameter's class builds; empty when none.
    std::vector<bool> constructed;

private:
    // True for a constructor C(C@ other) given a C object, or given a `const C@` where the
    // parameter is a `C@`. A handle of matching constness needs no conversion. Both type names are
    // resolved in the function's scope and compared as records, so different spellings of one
    // class match.
    bool converts_for_own_handle(const ExprResult& value, const SemanticType& type) const {
        if (!function.is_constructor || !type.is_handle || type.is_array || !value.has_type || value.type.is_array ||
            (value.type.is_handle && value.type.is_const == type.is_const))
            return false;
        const ClassInfo* record = lookup_scoped_name(site.model, type.name, scope);
        return record && record->name == function.owner &&
               lookup_scoped_name(site.model, value.type.name, scope) == record;
    }

    // A script handle that its object's opImplConv turns into a number, bool or string gives its
    // object, which a null handle does not have.
    bool passes_handle_conversion(const ExprResult& value, const SemanticType& type) const {
        // Limited to parameters that receive a number, bool or string by value or input reference.
        // The last test asks for an actual conversion: a negative cost counts as none, and the
        // handle is then left to the other rules.
        if (!value.has_type || !value.type.is_handle || value.type.is_array || type.is_handle || type.is_array ||
            type.reference == reference_out || type.reference == reference_inout ||
            !(is_primitive_type_name(type.name) || type.name == "string") || type.name == "void")
            return false;
        const ClassInfo* record = lookup_scoped_name(site.model, value.type.name, scope);
        return is_script_class(record) && conversion_cost(value, type, site.model) >= 0;
    }

    // A variable only written through an &out argument was not read.
    void forget_uninitialised_use(const Expr* argument) {
        AnalysisContext& context = site.context;
        if (const auto found = context.warning_positions.find(argument); found != context.warning_positions.end()) {
            // The message is blanked and the entry kept, because warning_positions holds indices
            // into this vector and erasing an entry would shift the ones after it.
            if (found->second < site.model.diagnostics.size()) site.model.diagnostics[found->second].message.clear();
            context.warning_positions.erase(found);
        }
        // The warning is keyed by the expression, this set by the variable's declaration, so both
        // have to be cleared.
        if (const ExprResult* value = site.model.expression_results.find(argument); value && value->declaration)
            context.uninitialised_locals.erase(value->declaration);
    }

    void check_copyable(const ParameterInfo& parameter, const Expr* argument) {
        const SemanticType& type = parameter.type;
        // An object of the class is copied, by default construction and assignment when the class has
        // no copy constructor.
        const ExprResult* value = site.model.expression_results.find(argument);
        // A failure reported here ends the check, so the same argument is not also reported as
        // uncopyable below.
        if (value && report_copy_without_default_constructor(
                         context_file(site.context), argument,
                         copied_without_default_constructor(type, argument, *value, scope, site.model), site.model))
            return;
        // A parameter taken by value or by a non-const &in owns its copy. A `const &in` reads the
        // caller's object, and the output and inout forms are not treated as copies here.
        const bool copied = type.reference == reference_none || (type.reference == reference_in && !type.is_const);
        if (!copied || type.is_handle || type.is_array) return;
        const ClassInfo* record = lookup_scoped_name(site.model, type.name, scope);
        // no_value_assignment marks a class whose objects cannot be copied by assignment; the
        // message names the two forms of parameter that avoid the copy.
        if (!record || !record->no_value_assignment) return;
        report_at_statement(site.context, site.model,
                            "argument of type '" + type.name + "' cannot be copied for parameter '" + parameter.name +
                                "'; pass a handle or a const &in reference");
    }

    CallSite& site;
    const FunctionInfo& function;
    const std::string scope;
    const bool copy_member;
};

// Tells a given argument from a missing one: with 2 arguments, 0 and 1 qualify, while -1 or 2
// means that the parameter has no argument and takes its default.
bool is_argument(int64_t index, size_t count) { return index >= 0 && static_cast<size_t>(index) < count; }

// Text already prepared for C++ wins. Otherwise the script text is used, with `null` spelled as
// nullptr.
std::string default_value_text(const ParameterInfo& parameter) {
    if (!parameter.default_cpp_text.empty()) return parameter.default_cpp_text;
    const std::string text = parameter.default_text == "null" ? "nullptr" : parameter.default_text;
    const bool quoted = text.size() >= 2 && text.front() == '"' && text.back() == '"';
    // An unquoted default of a string parameter is treated as a name and goes through the
    // expression emitter to get its C++ spelling; a quoted literal is returned as written. The
    // length test keeps a lone quote character from counting as both ends of a literal.
    if (parameter.type.name == "string" && !parameter.type.is_array && !quoted) {
        IdentifierExpr name;
        name.name = text;
        return emit_expression_text(&name);
    }
    return text;
}

// The evaluation-order rule over the parameters, defaults included.
void order_parameters(CallSite& site, const std::vector<int64_t>& binding) {
    CallExpr& call = site.call;
    CallResolution& resolution = call.resolution.write();
    // Once this set is filled it marks the parameter-based order as the one in force:
    // is_ordered_argument then reads it instead of the argument set, and order_object_conversions
    // steps aside.
    resolution.ordered_parameter_set.assign(binding.size(), false);
    size_t collected = 0;
    bool effects = false;
    for (size_t j = 0; j < binding.size(); ++j) {
        const bool given = is_argument(binding[j], call.arguments.size());
        // Missing arguments are represented by their default expressions, so fill_defaults must
        // have stored those before this runs. A default known only as text has no expression and
        // takes no part in the ordering.
        const Expr* expression = given ? call.arguments[binding[j]].get() : resolution.default_expressions[j];
        if (!expression) continue;
        const ExprResult* value = site.model.expression_results.find(expression);
        const int32_t kind = value ? value->kind : symbol_none;
        const bool name = node_cast<const IdentifierExpr>(expression) || node_cast<const MemberAccessExpr>(expression);
        // Literals and the names of functions, methods and types give the same value whenever they
        // are evaluated, so their place in the order does not matter.
        if (is_literal_expression(expression) ||
            (name && (kind == symbol_function || kind == symbol_method || kind == symbol_type_name)))
            continue;
        resolution.ordered_parameter_set[j] = true;
        ++collected;
        effects = effects || expression_has_side_effects(expression) ||
                  calls_hidden_method(expression, site.scope, site.model);
    }
    // Order matters when at least two evaluated expressions meet and one of them has effects. If
    // g() has side effects, f(x, g()) is ordered; f(1, g()) is not, since one expression is left
    // after the literal, and neither is f(x, y) with two plain variables.
    call.ordered_arguments = collected >= 2 && effects;
}

// A reference parameter that may be written takes its default as a place: a
// variable itself, a value as a temporary of the call's statement.
std::string default_wrapper_text(const SemanticType& type, const std::string& scope, const CompilationModel& model) {
    // A non-const inout parameter needs something it can write to, which a bare default value is
    // not. Its default is therefore put in a place of the parameter's type without the reference;
    // other parameters use the same owned wrapper as given arguments.
    if (type.reference != reference_inout || type.is_const) return owned_value_type_text(type, scope, model);
    SemanticType place = type;
    place.reference = reference_none;
    return "::zoq_as_place<" + scoped_cpp_type_text(place, scope, model) + ">";
}

// Stores defaults for the parameters that have no argument. The three default vectors cover the
// whole parameter list, so the entries of given parameters stay empty or null. argument_map keeps
// the binding, which is also what puts named arguments in declared order.
void fill_defaults(CallSite& site, const FunctionInfo& function, const std::vector<int64_t>& binding) {
    CallExpr& call = site.call;
    CallResolution& resolution = call.resolution.write();
    const size_t count = function.parameters.size();
    resolution.argument_map = binding;
    resolution.default_texts.assign(count, std::string());
    resolution.default_expressions.assign(count, nullptr);
    resolution.default_wrappers.assign(count, std::string());
    const std::string scope = name_scope(function.name);
    for (size_t j = 0; j < count && j < binding.size(); ++j) {
        if (is_argument(binding[j], call.arguments.size())) continue;
        const ParameterInfo& parameter = function.parameters[j];
        note_default_argument_use(function, j, *call.callee, site.model);
        std::optional<std::string> engine_text;
        // For an engine function the text from engine_default_text is preferred; without it the
        // parameter's own default is used, as for script functions.
        if (function.is_api) engine_text = engine_default_text(parameter, site.model);
        std::string text = engine_text ? *engine_text : default_value_text(parameter);
        const std::string wrapper = default_wrapper_text(parameter.type, scope, site.model);
        resolution.default_wrappers[j] = wrapper;
        if (!wrapper.empty()) text = wrapper + "(" + text + ")";
        resolution.default_texts[j] = text;
        const FuncDeclStmt* declaration = function.declaration_node;
        // Without a declaration there is no expression to check or to order, so such a default
        // stays a piece of text.
        if (!declaration || j >= declaration->parameters.size()) continue;
        const Expr* value = declaration->parameters[j].default_value.get();
        resolution.default_expressions[j] = value;
        const ExprResult* compiled = site.model.expression_results.find(value);
        // The default is judged where it is used, so the error points at the callee of this call
        // and not at the declaration. A default without a compiled result or type, or one marked
        // as a placeholder, is not judged here.
        if (parameter.type.reference == reference_out && compiled && compiled->has_type && !compiled->is_placeholder &&
            !is_writable(*compiled)) {
            const Expr& callee = *call.callee;
            report_error(site.model, callee.file.str(), callee.line, callee.column,
                         "Output argument expression is not assignable");
        } else if (node_cast<const VoidExpr>(value) && parameter.type.reference != reference_out) {
            // Two errors are reported: one under the name "default arg" at position 1, 1, and one
            // at the call that names the parameter by its zero-based position and shows the
            // function's signature.
            report_error(site.model, "default arg", 1, 1,
                         "The type of the default argument expression doesn't match the function parameter type");
            const Expr& callee = *call.callee;
            report_error(site.model, callee.file.str(), callee.line, callee.column,
                         "Failed while compiling default arg for parameter " + std::to_string(j) + " in function '" +
                             function_signature_text(function.return_type, function.name, function.parameters) + "'");
        }
    }
    if (site.context.in_function_body) order_parameters(site, binding);
}

// An engine call that leaves out arguments passes their defaults itself when
// each compiles: the C++ declarations write only literal defaults.
bool passes_engine_defaults(const CallSite& site, const FunctionInfo& function) {
    // The count is compared first, so the defaults are not looked up for a call that gives its
    // arguments in full.
    const size_t written = site.call.arguments.size();
    return written < function.parameters.size() && engine_default_arguments(function, written, site.model);
}

// The order may have been settled over parameters or over written arguments. In the first case the
// binding is searched for the parameter that takes argument `a`; in the second the set is indexed
// by `a` directly, with a bounds check because it may be shorter than the argument list.
bool is_ordered_argument(const CallExpr& call, const std::vector<int64_t>& binding, size_t a) {
    const CallResolution& resolution = *call.resolution;
    if (resolution.ordered_parameter_set.empty())
        return a < resolution.ordered_argument_set.size() && resolution.ordered_argument_set[a];
    for (size_t j = 0; j < binding.size() && j < resolution.ordered_parameter_set.size(); ++j)
        if (binding[j] == static_cast<int64_t>(a) && resolution.ordered_parameter_set[j]) return true;
    return false;
}

// A local variable or parameter, which an input reference receives as it is.
bool is_local_name(const Expr* argument, const ExprResult& value) {
    return node_cast<const IdentifierExpr>(argument) && (value.kind == symbol_local || value.kind == symbol_parameter);
}

// An ordered argument is evaluated in a step of its own, before the call: a
// primitive value read there is copied at once (by value, or for an input
// reference unless it names a local), so that a later step cannot change it
// before the call sees it. Output references keep the variable; a string
// element is read as a copy already.
void copy_ordered_values(CallSite& site, const FunctionInfo& function, const std::vector<int64_t>& binding) {
    CallExpr& call = site.call;
    // Without an ordered evaluation there is no separate step whose value could go stale, so the
    // order must be decided before this function is called.
    if (!call.ordered_arguments) return;
    std::vector<std::string>& wrappers = call.resolution.write().argument_wrappers;
    for (size_t a = 0; a < call.arguments.size() && a < site.arguments.size(); ++a) {
        const ExprResult& value = site.arguments[a];
        // An argument with a wrapper is skipped, as the conversion chosen earlier must not be
        // replaced by a plain copy.
        if (!value.has_type || value.type.is_handle || value.type.is_array ||
            !is_primitive_type_name(value.type.name) || value.type.name == "void" || !wrappers[a].empty() ||
            !is_ordered_argument(call, binding, a) || gives_string_element(call.arguments[a].get(), site.model))
            continue;
        const auto bound = std::find(binding.begin(), binding.end(), static_cast<int64_t>(a));
        const size_t j = size_t(bound - binding.begin());
        // An argument that no parameter takes, such as an extra one of a variadic call, is treated
        // like an input reference.
        const int32_t reference = j < function.parameters.size() ? function.parameters[j].type.reference : reference_in;
        if (reference == reference_out || reference == reference_inout) continue;
        if (reference == reference_in && is_local_name(call.arguments[a].get(), value)) continue;
        // For f(x, bump()) with `int` parameters taken by value and ordered arguments, `x` is
        // wrapped as "int" and keeps the value it had when read, even if bump() changes it. Were
        // the first parameter an `int &in` and `x` a local, the test above would leave it
        // unwrapped.
        wrappers[a] = value.type.name;
    }
}

// A script object (or handle) that its opImplConv converts to a primitive parameter is converted in the
// ordered evaluation step, which takes the arguments last to first; so is an argument that a constructor
// builds (`constructed`).
void order_object_conversions(CallSite& site, const FunctionInfo& function, const std::vector<int64_t>& binding,
                              const std::vector<bool>& constructed) {
    CallExpr& call = site.call;
    // When fill_defaults has settled the order over parameters, that decision stands; this
    // function handles calls inside a function body that did not go that way.
    if (!site.context.in_function_body || !call.resolution->ordered_parameter_set.empty()) return;
    std::vector<std::pair<size_t, std::string>> converted;
    for (size_t j = 0; j < function.parameters.size() && j < binding.size(); ++j) {
        const SemanticType& type = function.parameters[j].type;
        if (!is_argument(binding[j], call.arguments.size()) || type.is_handle || type.is_array ||
            type.reference == reference_out || type.reference == reference_inout ||
            !is_primitive_type_name(type.name) || type.name == "void")
            continue;
        const size_t a = size_t(binding[j]);
        const ExprResult& value = site.arguments[a];
        // A conversion already chosen while binding stays as it is, so just the unwrapped objects
        // are collected.
        if (!value.has_type || value.type.is_array || !call.resolution->argument_wrappers[a].empty()) continue;
        const ClassInfo* record = lookup_scoped_name(site.model, value.type.name, site.scope);
        if (is_script_class(record)) converted.emplace_back(a, type.name);
    }
    if (converted.empty() && constructed.empty()) return;
    order_arguments(site, !converted.empty(), constructed);
    if (!call.ordered_arguments) return;
    // The type names are written after order_arguments, because they belong to the ordered step
    // and the call may turn out to need none. An object given for an `int` parameter is then
    // wrapped as "int", which makes the conversion happen in its own step.
    for (const auto& [a, type] : converted)
        if (is_ordered_argument(call, binding, a)) call.resolution.write().argument_wrappers[a] = type;
}

bool is_number_or_enum(const SemanticType& type) { return !type.is_handle && !type.is_array && is_numeric_type(type); }

// Among overloads of a script function the analysis' choice is the call that runs: a number or enum
// argument is converted to its parameter's type, and null to its handle type, so that C++ finds that
// overload exactly.
void convert_to_chosen_parameters(CallSite& site, const FunctionInfo& function, const std::vector<int64_t>& binding) {
    CallExpr& call = site.call;
    for (size_t j = 0; j < function.parameters.size() && j < binding.size(); ++j) {
        // A copy on purpose: const and reference are removed from it below to give a type to
        // convert to, and the function's own record must stay unchanged.
        SemanticType type = function.parameters[j].type;
        if (!is_argument(binding[j], call.arguments.size()) || type.reference == reference_out ||
            type.reference == reference_inout)
            continue;
        const ExprResult& value = site.arguments[size_t(binding[j])];
        std::string& wrapper = call.resolution.write().argument_wrappers[size_t(binding[j])];
        if (!value.has_type || !wrapper.empty()) continue;
        // Null is tried first, and a handle type found for it settles the argument. Otherwise both
        // sides must be numbers or enums of different types: with overloads for `int64` and
        // `float` and the first chosen, an `int` argument is wrapped in the C++ text of `int64`,
        // which makes that overload an exact match.
        wrapper = null_argument_type_text(value.type, type, name_scope(function.name), site.model);
        if (!wrapper.empty() || !is_number_or_enum(type) || !is_number_or_enum(value.type) ||
            types_equal(value.type, type))
            continue;
        type.is_const = false;
        type.reference = reference_none;
        wrapper = scoped_cpp_type_text(type, name_scope(function.name), site.model);
    }
}

// Gives the call's value to the enclosing expression. A constructor call yields its class, since
// the function's own return type does not say what is made; other calls yield the declared return
// type.
ExprResult call_result(CallSite& site, const FunctionInfo& function, IdentifierExpr* name) {
    CallExpr& call = site.call;
    ExprResult result;
    if (function.is_constructor) {
        call.constructor_call = true;
        const ClassInfo* owner = lookup_scoped_name(site.model, function.owner, std::string());
        if (name) name->texts.write().cpp_text = class_cpp_name(function.owner, site.model);
        // The owner's name is made independent of scope first, because the type text is resolved
        // without the scope in which the class was declared.
        result.type = resolve_type_text(scope_independent_name(site.model, function.owner));
        // Holds for a class with implicit handles and for an API value object that has no value
        // assignment.
        call.adopted = owner && (owner->implicit_handle ||
                                 (owner->is_api && owner->is_value_object && owner->no_value_assignment));
        result.kind = symbol_function;
    } else {
        result.type = function.return_type;
        result.kind = site.object ? symbol_method : symbol_function;
    }
    result.has_type = true;
    // Without a C++ name of its own the function is identified by its parameter list.
    result.symbol = function.cpp_name.empty() ? parameter_list_text(function) : function.cpp_name;
    return result;
}

ExprResult super_result(CallSite& site, IdentifierExpr* name) {
    CallExpr& call = site.call;
    // A name set while the call was completed would compete with the text written below, so it is
    // cleared; the call becomes `this->Base::__zoq_construct(...)`, which runs the base's
    // constructor code on the current object.
    call.resolution.write().call_cpp_name.clear();
    call.base_constructor_call = true;
    call.track_member_init = compiler_options().member_init_mode == 0;
    const ClassInfo* own = lookup_scoped_name(site.model, site.context.current_class, std::string());
    // The base is looked up from the namespace of the current class. If the class or its base is
    // not found, the callee's text stays unchanged.
    const ClassInfo* base = own ? find_script_base_class(site.model, *own, name_scope(own->name)) : nullptr;
    if (name && base) name->texts.write().cpp_text = "this->" + global_cpp_name(*base) + "::__zoq_construct";
    ExprResult result;
    // The result is typed as void, so it gives no value to an expression around it.
    result.type = resolve_type_text("void");
    result.has_type = true;
    return result;
}

// An engine row without parameters that reads what its getter row reads (COMMAND_LINE() and
// get_COMMAND_LINE): called through the getter, as the SDK may hold a variable of its name.
bool reads_through_getter(const FunctionInfo& function, const CompilationModel& model) {
    // A namespaced name, an accessor or a function without a native name does not qualify; the
    // last would otherwise match another function whose native name is empty as well.
    if (!function.is_api || !function.parameters.empty() || function.is_property_accessor ||
        function.native_name.empty() || function.name.find("::") != std::string::npos)
        return false;
    // The "get_" name alone is not enough: the candidate must also be an engine accessor without
    // parameters that shares the native name, which shows that both read the same thing.
    for (size_t position : functions_named(model, "get_" + function.name)) {
        const FunctionInfo& getter = model.functions[position];
        if (getter.is_api && getter.is_property_accessor && getter.parameters.empty() &&
            getter.native_name == function.native_name)
            return true;
    }
    return false;
}

// A non-const method chosen beside a const overload of its name is called through its member
// pointer: C++ would weigh the receiver against the arguments' conversions by its own rules.
void call_mutable_method_through_pointer(CallSite& site, const FunctionInfo& function, IdentifierExpr* name) {
    if (function.is_const || function.is_constructor || site.super_call ||
        !has_overload_of_other_constness(function, typed(function.owner), site.scope, site.model))
        return;
    const std::string pointer = method_pointer_text(function, site.model);
    if (pointer.empty()) return;
    // In an object call the callee is the object itself, so there is no method name to rewrite;
    // the pointer is left as an annotation on the call.
    if (site.object_call) {
        site.call.annotate().operator_method_pointer = pointer;
        return;
    }
    if (name) {
        const std::string& owner = site.context.const_method_class;
        const std::string self =
            owner.empty() ? "this" : "const_cast<" + class_cpp_name(owner, site.model) + "*>(this)";
        // The parentheses are needed because in C++ a call binds tighter than `->*`. Inside a
        // const method `this` is const, which a pointer to a non-const method does not accept,
        // hence the const_cast in `self`.
        name->texts.write().cpp_text = "(" + self + "->*" + pointer + ")";
        return;
    }
    auto* member = node_cast<MemberAccessExpr>(site.call.callee.get());
    if (!member || !member->object) return;
    // The text is a callable that takes the object and returns a second one that takes the
    // arguments. The object is captured by reference and so must live until the inner call; the
    // casts forward the arguments with their value category, and decltype(auto) keeps a returned
    // reference a reference.
    site.call.resolution.write().call_cpp_name =
        "[](auto&& zoq_object) { return [&zoq_object](auto&&... zoq_arguments) -> decltype(auto) { return "
        "(::zoq_deref(zoq_object).*" +
        pointer + ")(static_cast<decltype(zoq_arguments)&&>(zoq_arguments)...); }; }";
}

} // namespace

// Needs a choice with a function, which is dereferenced at once. Several steps below write the
// callee's C++ text, and a later one replaces an earlier one, so special cases have to stay after
// the general ones.
ExprResult complete_call(CallSite& site, const OverloadChoice& choice) {
    const FunctionInfo& function = *choice.function;
    CallExpr& call = site.call;
    CallResolution& resolution = call.resolution.write();
    auto* name = node_cast<IdentifierExpr>(call.callee.get());
    const SourcePosition start = expression_start_position(call.callee ? call.callee.get() : &call);
    check_method_access(function, site.scope, site.model, context_file(site.context), start.line, start.column);
    check_shared_call(site.context, function, start, site.model);
    if (is_free_script_function(function)) {
        resolution.call_cpp_name = function_cpp_name(function, site.model);
        if (name) name->texts.write().cpp_text = resolution.call_cpp_name;
    }
    // A method called by its name alone, with the current object as receiver.
    const bool bare_method = name && !site.object_call && !function.owner.empty() && !function.is_constructor;
    // In a const method the C++ `this` is const and would refuse a non-const method that the
    // script call may reach, so the constness is cast away for this call.
    if (bare_method && !site.context.const_method_class.empty() && !function.is_const)
        name->texts.write().cpp_text = "const_cast<" + class_cpp_name(site.context.const_method_class, site.model) +
                                       "*>(this)->" + to_cpp_identifier(unqualified_name(function.name));
    // A const method chosen beside a non-const overload runs on a const view of the object, as
    // through an object.
    if (bare_method && site.context.const_method_class.empty() && choice.overloaded &&
        needs_const_receiver(function, typed(function.owner), site.scope, site.model))
        name->texts.write().cpp_text =
            "::zoq_const_receiver(*this)." + to_cpp_identifier(unqualified_name(function.name));
    if (site.object_call && needs_const_receiver(function, typed(function.owner), site.scope, site.model))
        call.callee->annotate().const_receiver = true;
    // Comes after the texts above because it replaces them when a const overload exists beside the
    // chosen method; its own text contains the const_cast again.
    call_mutable_method_through_pointer(site, function, name);
    if (is_print_function(function)) {
        describe_print_arguments(call, site.arguments, site.model, site.scope);
        forward_engine_function_arguments(site);
    }
    // Both vectors must have their full size before binding, since bind writes into them by index.
    // Wrappers count written arguments, output flags count parameters.
    resolution.argument_wrappers.assign(call.arguments.size(), std::string());
    resolution.out_object_parameters.assign(function.parameters.size(), false);
    ArgumentBinding binding(site, function);
    // Parameters without an argument are left to fill_defaults, and extra arguments that no
    // parameter takes keep an empty wrapper.
    for (size_t j = 0; j < function.parameters.size() && j < choice.binding.size(); ++j)
        if (is_argument(choice.binding[j], call.arguments.size()))
            binding.bind(j, static_cast<size_t>(choice.binding[j]));
    // A const object's call chose among the const methods, but C++ sees every overload of the name.
    if (!function.is_api &&
        (choice.overloaded ||
         (!function.owner.empty() && has_script_overloads(function, typed(function.owner), site.scope, site.model))))
        convert_to_chosen_parameters(site, function, choice.binding);
    // C++ prefers the non-const overload on a non-const object, so the receiver is marked to be
    // seen as const; otherwise a different method from the chosen one would run.
    if (auto* member = node_cast<MemberAccessExpr>(call.callee.get());
        member && member->object && site.object && !site.object_call && choice.overloaded &&
        needs_const_receiver(function, *site.object, site.scope, site.model))
        member->object->annotate().const_receiver = true;
    if (name && is_free_script_function(function) && takes_function_name_apart(site.model, function.name))
        name->texts.write().cpp_text = function_cpp_name(function, site.model);
    if (name && reads_through_getter(function, site.model)) name->texts.write().cpp_text = "::get_" + function.name;
    // SCRIPT_CURRENT_LINE() and its kin give the calling site's value, as the bare names do.
    if (name && function.is_api && function.parameters.empty() && is_position_name(*name, ScopeStack())) {
        compile_position_name(site.context, *name);
        call.resolution.write().signature_text = name->texts->cpp_text;
    }
    // The math helpers are called by qualified name, with primitive value parameters converted
    // first: an `int` given for a `double` parameter is wrapped as "double", so C++ resolves the
    // name with the type that the script function declares.
    if (name && function.is_api && is_c_math_function_name(function)) {
        name->texts.write().cpp_text = "::zoq_math::" + function.name;
        for (size_t j = 0; j < function.parameters.size() && j < choice.binding.size(); ++j) {
            const SemanticType& type = function.parameters[j].type;
            if (!is_argument(choice.binding[j], call.arguments.size()) || type.is_handle || type.is_array ||
                type.reference != reference_none || !is_primitive_type_name(type.name))
                continue;
            std::string& wrapper = resolution.argument_wrappers[choice.binding[j]];
            if (wrapper.empty()) wrapper = type.name;
        }
    }
    // Named arguments take this path even when none is missing, because the argument map is what
    // brings them into parameter order. The other cases are a script call that leaves out
    // arguments and an engine call whose defaults can be passed by the call.
    if (has_named_arguments(call.argument_names) ||
        (function.declaration_node && call.arguments.size() < function.parameters.size()) ||
        passes_engine_defaults(site, function))
        fill_defaults(site, function, choice.binding);
    // This runs after fill_defaults, whose parameter order it respects. copy_ordered_values
    // follows, since it needs the final decision on ordering and must see the wrappers set here to
    // leave them alone.
    order_object_conversions(site, function, choice.binding, binding.constructed);
    copy_ordered_values(site, function, choice.binding);
    if (site.super_call) return super_result(site, name);
    return call_result(site, function, name);
}

} // namespace ZOQ::Compiler
