#include "semantic/conversion_cost.h"

#include <algorithm>
#include <optional>
#include <unordered_set>

#include "semantic/call_utilities.h"
#include "semantic/compilation_model.h"
#include "semantic/conversion_operators.h"
#include "semantic/numeric_types.h"
#include "semantic/scoped_lookup.h"
#include "semantic/script_type_name.h"
#include "semantic/statements/constructor_resolution.h"
#include "semantic/type_predicates.h"

namespace ZOQ::Compiler {
namespace {

// Set while the constructors of a parameter type are tried, so that the
// nested costs do not try constructors again.
thread_local bool constructor_guard = false;

class ConstructorGuard {
public:
    ConstructorGuard() { constructor_guard = true; }
    ~ConstructorGuard() { constructor_guard = false; }
};

const ClassInfo* global_class(const CompilationModel& model, const std::string& name) {
    return lookup_scoped_name(model, name, std::string());
}

int32_t handle_extra(const SemanticType& parameter) { return parameter.is_handle ? 2 : 0; }

ExprResult typed_value(const SemanticType& type) {
    ExprResult value;
    value.type = type;
    value.has_type = true;
    return value;
}

bool is_any_or_var(const std::string& name) { return name == "any" || name == "var"; }

std::optional<int32_t> smallest(std::optional<int32_t> best, int32_t candidate) {
    return best && *best <= candidate ? best : std::optional<int32_t>(candidate);
}

} // namespace

std::optional<ConversionMethod> conversion_method(const SemanticType& value, const SemanticType& parameter,
                                                  const CompilationModel& model) {
    // A number or bool takes the conversion that its type ranks first.
    const ClassInfo* record = global_class(model, value.name);
    if (is_script_class(record) && !parameter.is_handle && !parameter.is_array &&
        is_primitive_type_name(parameter.name) && parameter.name != "void") {
        const FunctionInfo* method = number_conversion_method(*record, parameter.name, false, model);
        const int32_t cost = method ? conversion_cost(typed_value(method->return_type), parameter, model) : -1;
        if (cost >= 0 && cost <= 11) return ConversionMethod{method, cost + 6};
        return std::nullopt;
    }
    std::optional<ConversionMethod> best;
    for (const FunctionInfo* method :
         record ? conversion_methods_named(*record, {"opImplConv"}, model) : std::vector<const FunctionInfo*>()) {
        const FunctionInfo& function = *method;
        const SemanticType& type = function.return_type;
        const bool object = !parameter.is_handle && !parameter.is_array && type.name == parameter.name &&
                            is_script_class(global_class(model, type.name));
        // An enum value converts no further than to its own enum.
        const bool other_enum = is_enum_type(type, model) && type.name != parameter.name;
        if (type.is_handle || type.is_array || other_enum ||
            !(object || is_numeric_type(type) || type.name == "bool" || type.name == "string"))
            continue;
        const int32_t cost = conversion_cost(typed_value(type), parameter, model);
        if (cost >= 0 && cost <= 11 && (!best || cost + 6 < best->cost)) best = ConversionMethod{&function, cost + 6};
    }
    return best;
}

bool reaches_string_through_number(const SemanticType& value, const SemanticType& parameter,
                                   const CompilationModel& model) {
    if (value.is_array) return false;
    const auto conversion = conversion_method(value, parameter, model);
    return conversion && primitive_becomes_string(conversion->method->return_type, parameter);
}

namespace {

// The one-parameter constructors of an engine or plugin type, or of a script class (also for a
// handle of the class: the new object is given as the handle).
std::optional<int32_t> cost_through_constructor(const ExprResult& value, const SemanticType& parameter,
                                                const CompilationModel& model) {
    if (constructor_guard || parameter.is_array || value.type.is_array || value.type.name == "null")
        return std::nullopt;
    const ClassInfo* record = global_class(model, parameter.name);
    const bool engine_type = !parameter.is_handle && record && record->is_api && !record->is_value_object &&
                             !record->is_enum && !record->is_funcdef && !record->is_typedef;
    if (!engine_type && !is_script_class(record)) return std::nullopt;
    // A script constructor does not take a number or bool through its conversion to a string.
    const int32_t most = engine_type ? 6 : 5;
    const ConstructorGuard guard;
    std::optional<int32_t> best;
    for (size_t position : functions_owned_by(model, record->name)) {
        const FunctionInfo& function = model.functions[position];
        if (!function.is_constructor || function.parameters.size() != 1) continue;
        const int32_t cost = conversion_cost(value, function.parameters[0].type, model);
        if (cost >= 0 && cost <= most) best = smallest(best, cost + 12);
    }
    return best;
}

int32_t number_cost(const SemanticType& value, const SemanticType& parameter) {
    const bool value_integer = is_integer_type(value);
    const bool parameter_integer = is_integer_type(parameter);
    if (value_integer && parameter_integer)
        return value.name.starts_with("uint") == parameter.name.starts_with("uint") ? 2 : 3;
    if (!value_integer && !parameter_integer) return value.name == "float" && parameter.name == "double" ? 2 : 3;
    return value_integer ? 4 : 5;
}

// An enum value is an int: int itself fits best, then the other signed integers, the unsigned ones, the reals.
int32_t enum_number_cost(const SemanticType& parameter) {
    if (is_floating_type(parameter)) return 5;
    if (parameter.name == "int" || parameter.name == "int32") return 2;
    return parameter.name.starts_with("uint") ? 4 : 3;
}

// An &out number is written back into a number variable of another type, converted as a value is; it
// takes an enum variable too, which refuses the write-back.
std::optional<int32_t> output_number_cost(const SemanticType& variable, const SemanticType& parameter,
                                          const CompilationModel& model) {
    if (parameter.reference != reference_out || !is_numeric_type(variable) || !is_numeric_type(parameter) ||
        is_enum_type(parameter, model))
        return std::nullopt;
    return is_enum_type(variable, model) ? enum_number_cost(parameter) : number_cost(variable, parameter);
}

// Records that share a qualified name, or a bare name and the record it
// resolves to from the global scope.
bool same_class(const CompilationModel& model, const std::string& a, const std::string& b) {
    if (a == b) return true;
    if (unqualified_name(a) != unqualified_name(b) ||
        (a.find("::") != std::string::npos && b.find("::") != std::string::npos))
        return false;
    const ClassInfo* x = global_class(model, a);
    return x && x == global_class(model, b);
}

// Rules for values and parameters that are neither output references nor
// exact fits, short of a conversion through a constructor.
std::optional<int32_t> direct_rule_cost(const ExprResult& v, const SemanticType& p, const CompilationModel& model) {
    const SemanticType& t = v.type;
    const bool same_handles = t.is_handle == p.is_handle;
    if (v.is_list) {
        if (t.is_array && p.is_array) {
            if (t.name == "var" && !t.element) return 5 + handle_extra(p);
            const int32_t cost = conversion_cost(typed_value(element_type(t)), element_type(p), model);
            if (cost >= 0) return cost + 1 + handle_extra(p);
        } else if (t.is_array && (p.name == "dictionary" || p.name == "json_object" || p.name == "json_array")) {
            return 15 + handle_extra(p);
        }
    }
    if (t.name == "null" && p.is_handle) return 1;
    // A ref holds an object: no number, string, array or function, also none a call returns.
    if (p.name == "ref" && !p.is_array) {
        const ClassInfo* record = global_class(model, t.name);
        if (t.is_array || is_primitive_type_name(t.name) || t.name == "string" || is_enum_type(t, model) ||
            t.name == "function" || (record && record->is_funcdef))
            return -1;
        return same_handles ? 15 : 17;
    }
    // A function (or a call's result) is no handle of an array, nor of an engine container.
    if ((v.kind == symbol_function || t.name == "function") && p.is_handle && !p.is_array &&
        !is_builtin_object_name(p.name)) {
        const ClassInfo* record = global_class(model, p.name);
        if (!record || record->is_funcdef) return 1;
    }
    if (is_any_or_var(p.name)) {
        // An any holds a number, enum value, string or dictionary value only when constructed: an any
        // parameter takes none. An object, array or engine value is stored in one only explicitly.
        if (p.name == "any" && !p.is_array &&
            (is_primitive_or_string_value(v) || is_enum_type(t, model) || (t.name == "var" && !t.is_array)))
            return -1;
        if (p.name == "any" && !p.is_array &&
            (t.is_array || (!is_any_or_var(t.name) && !is_primitive_type_name(t.name) && t.name != "string" &&
                            !is_enum_type(t, model))))
            return -1;
        if (!p.is_array) return same_handles ? 15 : 17;
        if (t.is_array || is_any_or_var(t.name)) return same_handles ? 5 : 7;
    }
    // A "?" parameter takes a value of any type.
    if (p.name == "?" && !p.is_array) return same_handles ? 15 : 17;
    if (is_any_or_var(t.name)) {
        if (t.is_array && p.is_array) return same_handles ? 5 : 7;
        // An array of them (a list of mixed values too) is no single value.
        if (t.is_array && p.name != "?") return -1;
        // An any gives its value only through retrieve: it converts to no other type.
        if (t.name == "any" && !t.is_array && p.name != "?") return -1;
        // A handle of a JSON value holds a number, bool, string or JSON container: no other object.
        if (t.name == "var" && t.is_handle && !t.is_array && !p.is_array && !is_primitive_type_name(p.name) &&
            p.name != "string" && p.name != "json_object" && p.name != "json_array" && p.name != "?")
            return -1;
        const bool primitive_target =
            t.name == "var" && !t.is_array && !p.is_handle && !p.is_array && is_primitive_type_name(p.name);
        return (primitive_target ? 14 : 15) + (same_handles ? 0 : 2);
    }
    // A weak reference gives a handle of its own type (a const one for a const_weakref), or the
    // object it leads to, and no other (no array).
    if (const auto given = weak_reference_target(t); given && p.name != "?" && p.name.find('<') == std::string::npos)
        return !p.is_array && same_class(model, given->name, p.name) && (!p.is_handle || p.is_const || !given->is_const)
                   ? 10
                   : -1;
    // An opImplCast that gives a const handle gives no handle to a non-const object, nor a copy that
    // a class without a default constructor cannot make.
    if (const FunctionInfo* cast = find_implicit_cast_method(t, p, model)) {
        if (!cast->return_type.is_const || (p.is_handle && p.is_const)) return 10;
        const ClassInfo* record = p.is_handle ? nullptr : global_class(model, p.name);
        const bool copied = p.reference == reference_none || (p.reference == reference_in && !p.is_const);
        return p.is_handle ||
                       (copied && is_script_class(record) && copies_through_missing_default_constructor(*record, model))
                   ? -1
                   : 10;
    }
    if (!t.is_array && !p.is_array && derives_from(model, p.name, t.name)) return !t.is_handle && p.is_handle ? 2 : 1;
    // A function handle is one of every funcdef of its signature.
    if (const ClassInfo* given = t.is_array ? nullptr : global_class(model, t.name),
        *wanted = p.is_array ? nullptr : global_class(model, p.name);
        given && wanted && given->is_funcdef && wanted->is_funcdef && t.is_handle && p.is_handle)
        return same_funcdef_signature(*given, *wanted) ? 1 : -1;
    if (t.name == p.name && t.is_array && p.is_array) {
        if (!same_element_types(t, p)) return -1;
        if (t.element_is_handle == p.element_is_handle) return same_handles ? 0 : 1;
    }
    if (t.is_array && t.name == "var" && p.is_array) return 5;
    if (((t.name == "any" && p.name == "var") || (t.name == "var" && p.name == "any")) && t.is_array == p.is_array &&
        same_handles)
        return 0;
    if ((is_numeric_type(t) || (t.name == "bool" && !t.is_array && !t.is_handle)) && p.name == "string" &&
        !p.is_array && !p.is_handle)
        return 6;
    const bool value_enum = is_enum_type(t, model);
    const bool parameter_enum = is_enum_type(p, model);
    if (value_enum && !parameter_enum && is_numeric_type(p)) return enum_number_cost(p);
    if (parameter_enum && (is_numeric_type(t) || value_enum)) {
        if (t.is_array || t.is_handle) return -1;
        return t.name == p.name ? 0 : -1;
    }
    if (is_numeric_type(t) && is_numeric_type(p)) return number_cost(t, p);
    if (!t.is_array)
        if (const auto conversion = conversion_method(t, p, model)) return conversion->cost;
    return std::nullopt;
}

std::optional<int32_t> conversion_rule_cost(const ExprResult& v, const SemanticType& p, const CompilationModel& model) {
    if (const auto cost = direct_rule_cost(v, p, model)) return cost;
    return cost_through_constructor(v, p, model);
}

// A const object, or a handle to one, never becomes a handle through which the object can change.
bool loses_handle_const(const SemanticType& value, const SemanticType& parameter, const CompilationModel& model) {
    if (!value.is_const || !parameter.is_handle || parameter.is_const || parameter.name == "var" ||
        parameter.name == "ref" || parameter.name == "?")
        return false;
    if (value.is_handle || value.is_array) return true;
    const ClassInfo* record = global_class(model, value.name);
    return record && (record->is_class || record->is_interface);
}

// An output handle writes a handle of its own constness: never into a handle of the other one.
bool differs_in_handle_const(const SemanticType& value, const SemanticType& parameter) {
    return value.is_handle && parameter.is_handle && value.is_const != parameter.is_const;
}

} // namespace

// A plain type named by a typedef becomes the type the typedef names.
SemanticType through_typedef(const SemanticType& type, const CompilationModel& model) {
    if (type.is_array || type.is_handle) return type;
    const ClassInfo* record = global_class(model, type.name);
    if (!record || !record->is_typedef || record->typedef_type_text.empty()) return type;
    SemanticType named = resolve_type_text(record->typedef_type_text);
    named.is_const = named.is_const || type.is_const;
    named.reference = type.reference;
    return named;
}

int32_t conversion_cost(const ExprResult& value, const SemanticType& parameter, const CompilationModel& model) {
    ExprResult v = value;
    v.type = through_typedef(value.type, model);
    const SemanticType p = through_typedef(parameter, model);
    const SemanticType& t = v.type;
    if (v.is_placeholder) return p.reference == reference_out ? 0 : -1;
    if (!v.has_type && v.kind == symbol_function && p.name != "?" && !is_any_or_var(p.name) && p.name != "function") {
        const ClassInfo* record = global_class(model, p.name);
        if (!record || !record->is_funcdef) return -1;
    }
    // A function, named with or without a type, fits a funcdef of its signature only.
    if (v.kind == symbol_function && !v.symbol.empty()) {
        const ClassInfo* record = global_class(model, p.name);
        if (record && record->is_funcdef) return matches_funcdef(model, v.symbol, *record) ? 1 : -1;
    }
    if (!v.has_type) return 100;
    // Nothing takes the result of a void call.
    if (t.name == "void" && !t.is_handle && !t.is_array) return -1;
    if (passes_temporary_string(v, p)) return 0;
    if (p.reference == reference_inout && !p.is_handle && !t.is_array && !p.is_array && t.name != "null") {
        const ClassInfo* record = global_class(model, p.name);
        if (record && (record->is_value_object || ((record->is_class || record->is_interface) && !record->is_api))) {
            // A const object, or the object of a const handle, is never written through the reference.
            if (t.is_const && !p.is_const) return -1;
            if (t.name == p.name) return 0;
            if (derives_from(model, p.name, t.name)) return 1;
        }
        // An engine container's handle gives its object, also to be written.
        if (t.is_handle && t.name == p.name && is_builtin_object_name(p.name) && p.name != "any" &&
            !(t.is_const && !p.is_const) && !v.explicit_handle)
            return 1;
    }
    // The const of a handle is its object's: a reference to a handle of a const object is written too.
    const bool written =
        p.reference == reference_out || (p.reference == reference_inout && (!p.is_const || p.is_handle));
    // An array reference reaches the array a handle holds; "&inout" also takes an array the call
    // makes. Not a const one, nor a handle written "@x".
    if (written && p.is_array && !p.is_handle && t.is_array && !t.is_const && !v.explicit_handle &&
        (p.reference == reference_inout || is_writable(v))) {
        SemanticType object = t;
        object.is_handle = false;
        if (types_equal(object, p)) return t.is_handle ? 1 : 0;
    }
    if (p.reference == reference_out && !p.is_array && sets_output_property(v, model)) {
        // What the parameter writes converts to the property's type as the set accessor takes it,
        // a number or bool not to a string's text.
        SemanticType written_value = p, property = t;
        written_value.reference = property.reference = reference_none;
        written_value.is_const = property.is_const = false;
        if (primitive_becomes_string(written_value, property)) return -1;
        return conversion_cost(typed_value(written_value), property, model);
    }
    if (written) {
        if (!is_writable(v) || differs_in_handle_const(t, p)) return -1;
        if (types_equal(t, p)) return 0;
        // Written back converted: a number of another type, an object across its handle; a variable
        // of a derived class matches, its write-back is refused.
        if (const auto cost = output_number_cost(t, p, model)) return *cost;
        if (writes_across_handle(v, p, model)) return p.is_handle ? 2 : 1;
        if (writes_base_into_derived(t, p, model)) return 1;
        // An any's handle gives the any to be written.
        const bool any_handle = p.name == "any" && t.name == "any" && t.is_handle && !p.is_handle && !t.is_array;
        return p.name == "?" || any_handle ? 2 : -1;
    }
    if (loses_handle_const(t, p, model)) return -1;
    if (types_equal(t, p)) return 0;
    return conversion_rule_cost(v, p, model).value_or(-1);
}

bool template_constructor_takes(const SemanticType& type, const std::vector<ExprResult>& arguments,
                                const CompilationModel& model) {
    const auto converts = [&](size_t i, const SemanticType& target) {
        return conversion_cost(arguments[i], target, model) >= 0;
    };
    // The fill value is copied into each element as it is: a number does not become a string's text.
    const auto fills = [&](size_t i, const SemanticType& element) {
        return converts(i, element) && !(arguments[i].has_type && primitive_becomes_string(arguments[i].type, element));
    };
    const SemanticType size = resolve_type_text("uint");
    std::string cell;
    if (!type.is_array && !type.is_handle && strip_template_wrapper(type.name, "grid", cell))
        return arguments.empty() || ((arguments.size() == 2 || arguments.size() == 3) && converts(0, size) &&
                                     converts(1, size) && (arguments.size() == 2 || fills(2, resolve_type_text(cell))));
    if (!type.is_array || type.is_handle) return true;
    const ExprResult* first = arguments.empty() ? nullptr : &arguments[0];
    if (arguments.size() < 2) return !first || converts(0, size);
    return arguments.size() == 2 && converts(0, size) && fills(1, element_type(type));
}

bool is_writable(const ExprResult& value) {
    return value.assignable && value.kind != symbol_property && !(value.type.is_const && !value.type.is_handle);
}

bool passes_temporary_string(const ExprResult& value, const SemanticType& parameter) {
    const auto plain_string = [](const SemanticType& type) {
        return type.name == "string" && !type.is_handle && !type.is_array;
    };
    return parameter.reference == reference_inout && !parameter.is_const && plain_string(parameter) && value.has_type &&
           plain_string(value.type) && !value.assignable && value.kind != symbol_property;
}

bool writes_across_handle(const ExprResult& value, const SemanticType& parameter, const CompilationModel& model) {
    const SemanticType& t = value.type;
    return parameter.reference == reference_out && parameter.is_handle != t.is_handle && !parameter.is_array &&
           !t.is_const && !t.is_array && value.assignable && same_class(model, t.name, parameter.name) &&
           is_script_class(global_class(model, parameter.name));
}

bool writes_base_into_derived(const SemanticType& variable, const SemanticType& parameter,
                              const CompilationModel& model) {
    return parameter.reference == reference_out && !variable.is_array && !parameter.is_array &&
           (variable.is_handle || !parameter.is_handle) && !same_class(model, variable.name, parameter.name) &&
           derives_from(model, parameter.name, variable.name) && is_script_class(global_class(model, parameter.name));
}

bool sets_output_property(const ExprResult& value, const CompilationModel& model) {
    if (value.kind != symbol_property || value.setter_symbol.empty() || value.type.is_array) return false;
    const SemanticType& type = value.type;
    return type.is_handle || is_primitive_type_name(type.name) || type.name == "string" || is_enum_type(type, model);
}

std::optional<UnwritableArgument> unwritable_argument(const std::vector<ParameterInfo>& parameters,
                                                      const std::vector<ExprResult>& arguments,
                                                      const CompilationModel& model) {
    for (size_t i = 0; i < arguments.size() && i < parameters.size(); ++i) {
        const int32_t mode = parameters[i].type.reference;
        if (mode != reference_out && mode != reference_inout) continue;
        const SemanticType& given = arguments[i].type;
        SemanticType written = parameters[i].type;
        written.reference = reference_none;
        // A handle to a const object written back into a plain handle.
        if (is_writable(arguments[i]) && arguments[i].has_type && given.is_handle && written.is_const &&
            !given.is_const && types_equal(given, written))
            return UnwritableArgument{i, "Can't implicitly convert from '" + script_type_name(written) + "' to '" +
                                             script_type_name(given) + "'."};
        // A string that no variable holds is passed as a copy; a property with a set accessor takes what
        // an output parameter writes.
        if (is_writable(arguments[i]) || passes_temporary_string(arguments[i], parameters[i].type) ||
            (mode == reference_out && !arguments[i].read_only_setter && sets_output_property(arguments[i], model)))
            continue;
        // A value that converts to no value of the parameter's type matches no output parameter at all
        // (a number is no string's text); nor does a number of another type an &inout number, a number,
        // enum value or string an &inout any, or a const string, array or object an &inout one that
        // writes it: no signature takes it.
        const bool foreign_number =
            is_numeric_type(written) && !types_equal(through_typedef(given, model), through_typedef(written, model));
        const bool plain_for_any =
            written.name == "any" && (is_primitive_or_string_value(arguments[i]) || is_enum_type(given, model));
        const bool const_object =
            given.is_const && !given.is_handle && !written.is_const &&
            (given.is_array || (!is_primitive_type_name(given.name) && !is_enum_type(given, model)));
        const bool no_inout = mode == reference_inout && arguments[i].has_type && !written.is_handle &&
                              ((!written.is_array && (foreign_number || plain_for_any)) || const_object);
        if (!arguments[i].is_placeholder &&
            (!arguments[i].has_type || conversion_cost(arguments[i], written, model) < 0 ||
             primitive_becomes_string(given, written) || no_inout))
            continue;
        const bool without_setter = arguments[i].kind == symbol_property && arguments[i].setter_symbol.empty();
        return UnwritableArgument{i, mode != reference_out ? "Not a valid reference"
                                     : arguments[i].read_only_setter
                                         ? "Non-const method call on read-only object reference"
                                     : without_setter ? "The property has no set accessor"
                                                      : "Output argument expression is not assignable"};
    }
    return std::nullopt;
}

bool converts_through_script_constructor(const ExprResult& value, const SemanticType& parameter,
                                         const CompilationModel& model) {
    ExprResult v = value;
    v.type = through_typedef(value.type, model);
    const SemanticType p = through_typedef(parameter, model);
    if (!v.has_type || v.is_placeholder || v.kind == symbol_function || p.reference == reference_out ||
        p.reference == reference_inout || types_equal(v.type, p))
        return false;
    const ClassInfo* record = global_class(model, p.name);
    return is_script_class(record) && !direct_rule_cost(v, p, model) && cost_through_constructor(v, p, model);
}

bool derives_from(const CompilationModel& model, const std::string& base, const std::string& class_name) {
    if (base.empty() || class_name.empty()) return false;
    if (same_class(model, base, class_name)) return true;
    const ClassInfo* start = global_class(model, class_name);
    if (!start) return false;
    std::unordered_set<const ClassInfo*> visited;
    std::vector<const ClassInfo*> pending{start};
    while (!pending.empty()) {
        const ClassInfo* record = pending.back();
        pending.pop_back();
        if (!visited.insert(record).second) continue;
        for (const std::string& name : record->bases) {
            const ClassInfo* found = lookup_scoped_name(model, name, name_scope(record->name));
            if (found ? same_class(model, found->name, base) : same_class(model, name, base)) return true;
            if (found) pending.push_back(found);
        }
    }
    return false;
}

bool function_matches_funcdef(const FunctionInfo& function, const ClassInfo& funcdef) {
    const SemanticType wanted_return = funcdef_return_type(funcdef);
    // A reference, or a const value, is returned only where one is declared.
    const bool returns_reference = function.return_type.reference != reference_none;
    // A function of any number of arguments has no one signature.
    if (function.variadic || function.parameters.size() != funcdef.parameters.size() ||
        !types_equal(function.return_type, wanted_return) ||
        returns_reference != (wanted_return.reference != reference_none) ||
        function.return_type.is_const != wanted_return.is_const)
        return false;
    return same_parameter_signature(function.parameters, funcdef.parameters);
}

const ClassInfo* first_matching_funcdef(const FunctionInfo& function, const CompilationModel& model) {
    for (const ClassInfo& record : model.classes)
        if (record.is_funcdef && !record.is_api && function_matches_funcdef(function, record)) return &record;
    return nullptr;
}

bool same_funcdef_signature(const ClassInfo& a, const ClassInfo& b) {
    const SemanticType first = funcdef_return_type(a);
    const SemanticType second = funcdef_return_type(b);
    return types_equal(first, second) && first.reference == second.reference && first.is_const == second.is_const &&
           same_parameter_signature(a.parameters, b.parameters);
}

bool same_parameter_signature(const std::vector<ParameterInfo>& a, const std::vector<ParameterInfo>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const SemanticType& x = a[i].type;
        const SemanticType& y = b[i].type;
        if (!types_equal(x, y) || x.reference != y.reference ||
            ((x.reference || x.is_handle) && x.is_const != y.is_const))
            return false;
    }
    return true;
}

bool matches_funcdef(const CompilationModel& model, const std::string& symbol, const ClassInfo& funcdef) {
    for (size_t position : functions_named(model, symbol))
        if (function_matches_funcdef(model.functions[position], funcdef)) return true;
    return false;
}

} // namespace ZOQ::Compiler
