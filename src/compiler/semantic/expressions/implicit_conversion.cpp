#include "semantic/expressions/implicit_conversion.h"

#include <cmath>

#include "frontend/ast.h"
#include "registry/compiler_options.h"
#include "semantic/call_utilities.h"
#include "semantic/compilation_model.h"
#include "semantic/conversion_cost.h"
#include "semantic/conversion_operators.h"
#include "semantic/cpp_names.h"
#include "semantic/expressions/identifier_text.h"
#include "semantic/expressions/string_operands.h"
#include "semantic/model_index.h"
#include "semantic/numeric_types.h"
#include "semantic/owned_values.h"
#include "semantic/scoped_lookup.h"
#include "semantic/script_type_name.h"
#include "semantic/statement_flow.h"
#include "semantic/statements/control_flow.h"
#include "semantic/statements/initializer_checks.h"
#include "semantic/type_predicates.h"
#include "semantic/type_text_utilities.h"

namespace ZOQ::Compiler {
namespace {

bool is_written(const SemanticType& target) {
    return target.reference == reference_out || target.reference == reference_inout;
}

// The type a value converts to: an assignment writes its target itself, so the reference mode of an
// output parameter, which binds arguments, does not apply to it.
SemanticType converted_type(const SemanticType& target, ConversionSite site) {
    SemanticType type = target;
    if (site == conversion_into_assigned || site == conversion_into_element) type.reference = reference_none;
    return type;
}

std::string diagnostic_file(const AnalysisContext& context, const Expr& expression) {
    return expression.file.empty() ? context_file(context) : expression.file.str();
}

// Width and signedness of an integer type, or a floating type (width 0).
struct NumericClass {
    bool known = false;
    bool is_float = false;
    int32_t width = 0;
    bool is_unsigned = false;
};

NumericClass classify(const SemanticType& type) {
    NumericClass result;
    if (integer_type_range(type.name, result.width, result.is_unsigned))
        result.known = true;
    else if (type.name == "float" || type.name == "double")
        result.known = result.is_float = true;
    return result;
}

uint64_t extended_bits(const ConstantResult& constant) {
    const uint64_t bits = static_cast<uint64_t>(constant.bits);
    if (constant.width <= 0 || constant.width >= 64) return bits;
    const uint64_t mask = (uint64_t{1} << constant.width) - 1;
    if (constant.is_unsigned) return bits & mask;
    const uint64_t sign = uint64_t{1} << (constant.width - 1);
    return ((bits & mask) ^ sign) - sign;
}

const char* integer_narrowing(const ConstantResult& constant, const NumericClass& target) {
    const uint64_t bits = extended_bits(constant);
    const int32_t width = target.width;
    const bool too_wide = width < 64 && (bits >> width) != 0;
    if (constant.is_unsigned) {
        if (target.is_unsigned) return too_wide ? "Value is too large for data type" : nullptr;
        if (bits <= (uint64_t{1} << (width - 1)) - 1) return nullptr;
        return width == constant.width ? "Implicit conversion changed sign of value"
                                       : "Value is too large for data type";
    }
    const int64_t value = static_cast<int64_t>(bits);
    if (target.is_unsigned) {
        if (value < 0) return "Implicit conversion changed sign of value";
        return too_wide ? "Value is too large for data type" : nullptr;
    }
    if (width >= 64) return nullptr;
    const int64_t limit = int64_t{1} << (width - 1);
    return value >= -limit && value < limit ? nullptr : "Value is too large for data type";
}

const char* float_into_integer(double value, const NumericClass& target) {
    const double span = std::ldexp(1.0, target.is_unsigned ? target.width : target.width - 1);
    const double low = target.is_unsigned ? 0.0 : -span;
    const bool exact = !std::isnan(value) && std::trunc(value) == value && value >= low && value < span;
    return exact ? nullptr : "Implicit conversion of value is not exact";
}

const char* integer_into_float(const ConstantResult& constant, const SemanticType& target) {
    const double value = constant_as_double(constant);
    const uint64_t bits = extended_bits(constant);
    bool exact;
    if (constant.is_unsigned)
        exact = value < std::ldexp(1.0, 64) && static_cast<uint64_t>(value) == bits;
    else
        exact = value < std::ldexp(1.0, 63) && static_cast<int64_t>(value) == static_cast<int64_t>(bits);
    if (exact && target.name == "float") exact = static_cast<double>(static_cast<float>(value)) == value;
    return exact ? nullptr : "Implicit conversion of value is not exact";
}

bool is_real_value(const Expr* expression, const CompilationModel& model) {
    const ExprResult* value = model.expression_results.find(expression);
    return value && value->has_type && (is_plain_type_named(*value, "double") || is_plain_type_named(*value, "float"));
}

bool is_plain_value(const SemanticType& type) { return !type.is_handle && !type.is_array; }

// A class or interface of the script or the engine, or the dictionary: a type of objects.
bool is_object_type(const SemanticType& type, const CompilationModel& model) {
    if (type.is_array || type.name == "string") return false;
    if (type.name == "dictionary") return true;
    const ClassInfo* record = lookup_scoped_name(model, type.name, "");
    return record && (record->is_class || record->is_interface);
}

bool is_template_instance(const SemanticType& type) {
    return !type.is_array && type.name.find('<') != std::string::npos;
}

bool converts_only_by_methods(const SemanticType& type, const CompilationModel& model) {
    if (type.is_array) return false;
    const ClassInfo* record = lookup_scoped_name(model, type.name, "");
    return is_object_type(type, model) || is_template_instance(type) || (record && record->is_funcdef);
}

// A number, bool, enum, string or object never becomes an array, nor the null handle an array value; an
// array becomes only an array of its element type (or a handle of one).
bool reaches_array(const ExprResult& value, const SemanticType& target, const CompilationModel& model) {
    const SemanticType& type = value.type;
    if (type.name == "null") return target.is_handle;
    if (value.is_list || type.name == "var" || type.name == "any" || type.name == "?") return true;
    if (!type.is_array && (is_object_type(type, model) || weak_reference_target(type)))
        return conversion_cost(value, target, model) >= 0;
    if (is_plain_value(type))
        return !(is_numeric_type(type) || type.name == "bool" || type.name == "string" || is_enum_type(type, model));
    return !type.is_array || conversion_cost(value, target, model) >= 0;
}

void report_conversion(const AnalysisContext& context, const Expr* expression, const std::string& source,
                       const std::string& shown, CompilationModel& model) {
    const SourcePosition at = expression_start_position(expression);
    report_error(model, diagnostic_file(context, *expression), at.line, at.column,
                 "Can't implicitly convert from '" + source + "' to '" + shown + "'.");
}

bool is_null_into_string(const ExprResult& value, const SemanticType& target) {
    return value.type.name == "null" && !target.is_handle && !target.is_array && target.name == "string";
}

// The null handle given where a primitive, a string or an enum is wanted, strings where a primitive
// or an enum is, numbers and the values of other enums where an enum is.
void check_special_conversion(const AnalysisContext& context, const Expr* expression, const ExprResult& value,
                              const SemanticType& target, CompilationModel& model, ConversionSite site) {
    if (target.is_handle) return;
    const ClassInfo* record = lookup_scoped_name(model, target.name, "");
    const bool to_enum = record && record->is_enum;
    if (!to_enum && !is_primitive_type_name(target.name) && !is_null_into_string(value, target)) return;
    const SemanticType& type = value.type;
    const bool plain = !type.is_handle && !type.is_array;
    std::string source;
    if (type.name == "null")
        source = "<null handle>";
    else if (plain && type.name == "string")
        source = node_cast<const StringExpr>(expression) ? "const string" : "string";
    else if (to_enum && (is_numeric_type(type) || is_enum_type(type, model)) &&
             conversion_cost(value, converted_type(target, site), model) < 0)
        source = unqualified_name(type.name);
    else
        return;
    // An output parameter, a list element and an assigned string are written through their reference.
    const bool referred = is_written(target) || site == conversion_into_element ||
                          (site == conversion_into_assigned && !to_enum && target.name == "string");
    report_conversion(context, expression, source,
                      (to_enum ? unqualified_name(record->name) : target.name) + (referred ? "&" : ""), model);
}

// A value that an assignment operator of the target's class takes.
bool assigns_through_operator(const ExprResult& value, const SemanticType& target, const CompilationModel& model) {
    const ClassInfo* record = lookup_scoped_name(model, target.name, "");
    if (!record) return false;
    for (size_t position : functions_owned_by(model, record->name)) {
        const FunctionInfo& function = model.functions[position];
        if (unqualified_name(function.name) == "opAssign" && function.parameters.size() == 1 &&
            conversion_cost(value, function.parameters[0].type, model) >= 0)
            return true;
    }
    return false;
}

// Any value reaches a handle or an object of a class only through the conversions the class
// allows: derivation, opImplConv, a constructor, and for a variable an opAssign.
bool reaches_object(const Expr* expression, const ExprResult& value, const SemanticType& target,
                    const CompilationModel& model, ConversionSite site) {
    // Template objects other than weak references convert by their own rules; a call's result is a
    // value like any other, not the function it names.
    const std::string& name = value.type.name;
    const bool function_value = value.kind == symbol_function && !node_cast<const CallExpr>(expression);
    // A ref reaches a handle of a class only through a cast.
    const bool ref_into_handle = name == "ref" && target.is_handle && !target.is_array && target.name != "ref";
    if (function_value || (name == "var" && !value.type.is_handle) || name == "any" || name == "?" ||
        (name == "ref" && !ref_into_handle) || name == "void" ||
        (name.find('<') != std::string::npos && !weak_reference_target(value.type)))
        return true;
    if (conversion_cost(value, target, model) >= 0) return true;
    return (site == conversion_into_variable || site == conversion_into_assigned) && !target.is_handle &&
           assigns_through_operator(value, target, model);
}

// A weak reference takes only one of its own type; dictionary and any values convert at run time.
bool reaches_weak_reference(const ExprResult& value, const SemanticType& target) {
    const std::string& name = value.type.name;
    if (name == "var" || name == "any" || name == "?") return true;
    return !value.type.is_handle && types_equal(value.type, target);
}

// "@c = w": a weak reference rebound with '@' points at the object of another one of its class, a
// read-only one also at that of a weakref.
bool rebinds_weak_reference(const ExprResult& value, const SemanticType& target) {
    SemanticType reference = target;
    reference.is_handle = false;
    const auto into = weak_reference_target(reference), from = weak_reference_target(value.type);
    return target.is_handle && into && from && types_equal(*into, *from) && (into->is_const || !from->is_const);
}

// A string element of a brace list (a dictionary key too) made from a script object: through its
// conversion, as "=".
void make_string_element(const AnalysisContext& context, Expr* item, const ExprResult& value, CompilationModel& model) {
    const SourcePosition at = expression_start_position(item);
    select_string_construction(item, value, "", at.line, at.column, diagnostic_file(context, *item), model);
}

// A function named as an element of a list (or a dictionary's key), which no such element takes: a
// string element shows its name. True when it reported.
bool report_function_element(const AnalysisContext& context, const Expr* item, const ExprResult& value,
                             const SemanticType& element, CompilationModel& model) {
    const auto* name = node_cast<const IdentifierExpr>(item);
    if (!name || !names_any_function(name, value, model, "")) return false;
    const bool text = element.name == "string" && !element.is_array && !element.is_handle;
    // A number, string or enum element is shown as a reference, an object or handle is not.
    const bool value_element = !element.is_array && !element.is_handle &&
                               (is_string_or_primitive_type(element) || is_enum_type(element, model));
    report_conversion(context, item, text ? name->name + "@" : "$func@const",
                      script_type_name(element) + (value_element ? "&" : ""), model);
    return true;
}

// Each element of a brace list converts to the element type; nested lists likewise.
void check_list_element_conversions(const AnalysisContext& context, const ArrayLiteralExpr& list,
                                    const SemanticType& target, CompilationModel& model) {
    const SemanticType element = element_type(target);
    const ClassInfo* record = element.is_array ? nullptr : lookup_scoped_name(model, element.name, "");
    for (const auto& item : list.elements) {
        if (const auto* inner = node_cast<const ArrayLiteralExpr>(item.get());
            inner && takes_no_list(element, "", model)) {
            report_error(model, diagnostic_file(context, *item), inner->open_position.line, inner->open_position.column,
                         list_refusal(element));
            continue;
        }
        const ExprResult* value = model.expression_results.find(item.get());
        if (!value) continue;
        // A ref element is assigned its value, which no ref takes; nor is null a ref.
        if (element.is_handle && element.name == "ref") {
            const SourcePosition at = expression_start_position(item.get());
            if (value->has_type && value->type.name == "null" && !value->type.is_handle)
                report_conversion(context, item.get(), "<null handle>", "ref&", model);
            else
                report_error(model, diagnostic_file(context, *item), at.line, at.column,
                             "No appropriate opAssign method found in 'ref' for value assignment");
            continue;
        }
        // An any element takes no number, string or enum value: only another any.
        if (!element.is_handle && !element.is_array && element.name == "any" && ref_cannot_hold(*value, model)) {
            report_conversion(context, item.get(), conversion_source_text(item.get(), *value, model, true), "any",
                              model);
            continue;
        }
        // A function is an element only of a funcdef's handles.
        const auto* name = node_cast<const IdentifierExpr>(item.get());
        if (!(record && record->is_funcdef) && report_function_element(context, item.get(), *value, element, model))
            continue;
        // ... and one of its overloads must have the funcdef's signature.
        if (name && names_any_function(name, *value, model, "") && !functions_named(model, value->symbol).empty() &&
            !matches_funcdef(model, value->symbol, *record)) {
            report_conversion(context, item.get(), "$func@const", script_type_name(element), model);
            continue;
        }
        choose_funcdef_overload(item.get(), *value, element, model);
        check_implicit_conversion(context, item.get(), *value, element, model, conversion_into_element);
        if (element.name == "string" && !element.is_array && !element.is_handle)
            make_string_element(context, item.get(), *value, model);
    }
}

void report_list_pattern(const AnalysisContext& context, const Expr& item, SourcePosition at,
                         const std::string& message, CompilationModel& model) {
    report_error(model, diagnostic_file(context, item), at.line, at.column, message);
}

// A dictionary's list is a list of {key, value} pairs: each key converts to a string, and no value
// is a list or the result of a call that returns nothing.
void check_dictionary_entries(const AnalysisContext& context, const ArrayLiteralExpr& list, CompilationModel& model) {
    const SemanticType key = resolve_type_text("string");
    for (const auto& item : list.elements) {
        const auto* entry = node_cast<const ArrayLiteralExpr>(item.get());
        if (!entry) {
            report_list_pattern(context, *item, expression_start_position(item.get()),
                                "Expected a list enclosed by { } to match pattern", model);
            continue;
        }
        if (entry->elements.size() != 2) {
            report_list_pattern(context, *item, entry->open_position,
                                entry->elements.size() < 2 ? "Not enough values to match pattern"
                                                           : "Too many values to match pattern",
                                model);
            continue;
        }
        if (const ExprResult* value = model.expression_results.find(entry->elements[0].get());
            value && !report_function_element(context, entry->elements[0].get(), *value, key, model)) {
            check_implicit_conversion(context, entry->elements[0].get(), *value, key, model, conversion_into_element);
            make_string_element(context, entry->elements[0].get(), *value, model);
        }
        const Expr* held = entry->elements[1].get();
        if (const auto* inner = node_cast<const ArrayLiteralExpr>(held))
            report_list_pattern(context, *held, inner->open_position, "Initialization lists cannot be used with '?'",
                                model);
        else if (const ExprResult* value = model.expression_results.find(held))
            check_implicit_conversion(context, held, *value, resolve_type_text("var"), model, conversion_into_element);
    }
}

// A grid's list is a list of rows, each a list of cells that convert to the cell type.
void check_grid_rows(const AnalysisContext& context, const ArrayLiteralExpr& list, const std::string& cell,
                     CompilationModel& model) {
    const SemanticType row = resolve_type_text("array<" + cell + ">");
    for (const auto& item : list.elements) {
        if (const auto* cells = node_cast<const ArrayLiteralExpr>(item.get())) {
            check_list_element_conversions(context, *cells, row, model);
            continue;
        }
        report_list_pattern(context, *item, expression_start_position(item.get()),
                            "Expected a list enclosed by { } to match pattern", model);
    }
}

// A call that returns nothing, given to a list element or an assignment. A handle is shown as itself;
// a number or enum is shown through its reference as an element, an object as assigned, anything
// else in both.
bool check_void_value(const AnalysisContext& context, const Expr* expression, const ExprResult& value,
                      const SemanticType& target, CompilationModel& model, ConversionSite site) {
    const bool function_name = value.kind == symbol_function && !node_cast<const CallExpr>(expression);
    if (site != conversion_into_element && site != conversion_into_assigned) return false;
    if (!is_plain_type_named(value, "void") || function_name) return false;
    SemanticType shown = target;
    shown.is_const = false;
    shown.reference = reference_none;
    const bool number = is_plain_value(target) && (is_primitive_type_name(target.name) || is_enum_type(target, model));
    const bool object = is_plain_value(target) && is_object_type(target, model);
    const bool referred = !target.is_handle && (number   ? site == conversion_into_element
                                                : object ? site == conversion_into_assigned
                                                         : true);
    report_conversion(context, expression, "void", script_type_name(shown) + (referred ? "&" : ""), model);
    return true;
}

// An object field or an element of an array of objects, which is shown without a reference.
bool is_field_or_element(const Expr* expression, const ExprResult& value, const CompilationModel& model) {
    if (value.kind == symbol_member_field) return true;
    const auto* index = node_cast<const IndexExpr>(expression);
    const ExprResult* object = index ? model.expression_results.find(index->object.get()) : nullptr;
    return object && object->has_type && object->type.is_array;
}

} // namespace

std::string conversion_source_text(const Expr* expression, const ExprResult& value, const CompilationModel& model,
                                   bool constants_as_const) {
    SemanticType type = value.type;
    type.reference = reference_none;
    if (type.name == "null") return "<null handle>";
    if (type.name == "ref" && !type.is_array) return "ref"; // shown as the value it is
    // A dictionary's element is its value type.
    if (const auto* index = node_cast<const IndexExpr>(expression); index && type.name == "var" && !type.is_array) {
        const ExprResult* object = model.expression_results.find(index->object.get());
        if (object && object->has_type && !object->type.is_array && object->type.name == "dictionary")
            return std::string(object->type.is_const ? "const " : "") + "dictionaryValue";
    }
    const auto* call = node_cast<const CallExpr>(expression);
    // A constructed object shows as a handle, except one made from a single value, a conversion.
    if (call && call->constructor_call && call->arguments.size() != 1) type.is_handle = true;
    // A cast's handle is a value of its own.
    if (type.is_handle && node_cast<const CastExpr>(expression)) return script_type_name(type);
    if (type.is_handle || type.is_array || is_object_type(type, model))
        return script_type_name(type) + (type.is_handle || !is_field_or_element(expression, value, model) ? "&" : "");
    if (constants_as_const)
        type.is_const = type.is_const || node_cast<const StringExpr>(expression) || value.kind == symbol_enum_value ||
                        value.bool_known || evaluate_constant(expression, model).valid;
    else
        type.is_const = false;
    return script_type_name(type);
}

void check_implicit_conversion(const AnalysisContext& context, const Expr* expression, const ExprResult& value,
                               const SemanticType& target, CompilationModel& model, ConversionSite site) {
    if (const auto* list = node_cast<const ArrayLiteralExpr>(expression)) {
        std::string cell;
        if (target.is_array)
            check_list_element_conversions(context, *list, target, model);
        else if (!target.is_handle && strip_template_wrapper(target.name, "grid", cell))
            check_grid_rows(context, *list, cell, model);
        else if (target.name == "dictionary")
            check_dictionary_entries(context, *list, model);
        return;
    }
    if (!expression || !value.has_type || check_void_value(context, expression, value, target, model, site)) return;
    // A typedef converts as the type it names.
    const SemanticType named_target = through_typedef(target, model);
    const SemanticType named_value = through_typedef(value.type, model);
    if (named_target.name != target.name || named_value.name != value.type.name) {
        ExprResult named = value;
        named.type = named_value;
        check_implicit_conversion(context, expression, named, named_target, model, site);
        return;
    }
    const SemanticType converted = converted_type(target, site);
    const auto shown_target = [&] {
        SemanticType shown = target;
        // A handle to a const object, and an array of them, is shown so.
        const SemanticType element = element_type(target);
        shown.is_const = target.is_array ? element.is_handle && element.is_const : target.is_handle && target.is_const;
        shown.reference = reference_none;
        return script_type_name(shown) +
               (site == conversion_into_variable || site == conversion_into_assigned ? "&" : "");
    };
    // A const object or array, or a handle to one, never loses its const; a ref or a dictionary value
    // keeps no constness.
    const bool unqualified = (target.name == "ref" || target.name == "var") && !target.is_array;
    if (target.is_handle && !target.is_const && !unqualified && value.type.is_const &&
        target.is_array == value.type.is_array &&
        (value.type.is_handle || value.type.is_array || is_object_type(value.type, model))) {
        SemanticType source = value.type;
        source.reference = reference_none;
        source.is_handle = true;
        report_conversion(context, expression, script_type_name(source), shown_target(), model);
        return;
    }
    if (const FunctionInfo* cast = find_implicit_cast_method(value.type, target, model);
        cast && cast->return_type.is_const && target.is_handle && !target.is_const) {
        SemanticType given = cast->return_type;
        given.reference = reference_none;
        report_conversion(context, expression, script_type_name(given), shown_target(), model);
        return;
    }
    // A funcdef handle takes functions and function handles of its signature: no number, string,
    // array or object becomes one. A class's funcdefs are named without the class inside it.
    const ClassInfo* wanted = target.is_array ? nullptr : lookup_scoped_name(model, target.name, context.current_class);
    const ClassInfo* given =
        value.type.is_array ? nullptr : lookup_scoped_name(model, value.type.name, context.current_class);
    const bool function_name = value.kind == symbol_function || value.kind == symbol_method;
    const bool other_signature = wanted && given && wanted->is_funcdef && given->is_funcdef && value.type.is_handle &&
                                 !function_name && !same_funcdef_signature(*given, *wanted);
    if (other_signature ||
        (wanted && wanted->is_funcdef &&
         (value.type.is_array || is_object_type(value.type, model) || is_template_instance(value.type) ||
          (!function_name && (is_string_or_primitive_type(value.type) || is_enum_type(value.type, model)))) &&
         conversion_cost(value, converted, model) < 0)) {
        // A value assignment to a funcdef handle is shown as one to the funcdef.
        SemanticType funcdef = target;
        funcdef.is_handle = false;
        funcdef.is_const = true;
        funcdef.reference = reference_none;
        report_conversion(context, expression, conversion_source_text(expression, value, model, true),
                          other_signature && site == conversion_into_assigned ? script_type_name(funcdef) + "&"
                                                                              : shown_target(),
                          model);
        return;
    }
    // A dictionary's value gives a handle, other than of the JSON container it may hold, only to an
    // explicit cast, and an any only to its construction.
    const bool dictionary_value = value.type.name == "var" && !value.type.is_handle && !value.type.is_array;
    const bool json_container = target.name == "json_object" || target.name == "json_array";
    const bool any_value = target.name == "any" && !target.is_handle && !target.is_array;
    if (dictionary_value &&
        (any_value || (target.is_handle && !json_container && target.name != "var" && target.name != "ref"))) {
        report_conversion(context, expression, conversion_source_text(expression, value, model, true), shown_target(),
                          model);
        return;
    }
    if (target.is_array) {
        if (reaches_array(value, converted, model)) return;
        SemanticType source = value.type;
        source.is_const =
            source.is_const || evaluate_constant(expression, model).valid || node_cast<const StringExpr>(expression);
        // A variable is shown as the reference it is.
        const std::string shown =
            is_object_type(source, model) || source.name == "null"
                ? conversion_source_text(expression, value, model, true)
                : script_type_name(source) + (names_variable(value) && source.is_array ? "&" : "");
        report_conversion(context, expression, shown, shown_target(), model);
        return;
    }
    // A weak reference is made from a handle only by its explicit constructor.
    if (weak_reference_target(target) && !value.is_list && !reaches_weak_reference(value, converted)) {
        SemanticType shown = target;
        shown.is_const = false;
        shown.reference = reference_none;
        report_conversion(context, expression, conversion_source_text(expression, value, model, true),
                          script_type_name(shown) + (site == conversion_into_assigned ? "&" : ""), model);
        return;
    }
    // An instance of an engine template becomes no instance of it with other subtypes.
    if (is_template_instance(target) && is_template_instance(value.type) && !value.is_list &&
        conversion_cost(value, converted, model) < 0 && !rebinds_weak_reference(value, target)) {
        // A variable is shown as the reference it is, a made object as a handle.
        SemanticType source = value.type;
        source.reference = reference_none;
        report_conversion(context, expression,
                          script_type_name(source) + (source.is_handle || names_variable(value) ? "&" : "@&"),
                          shown_target(), model);
        return;
    }
    if (is_object_type(target, model) && !value.is_list) {
        if (!reaches_object(expression, value, converted, model, site))
            report_conversion(context, expression, conversion_source_text(expression, value, model, true),
                              shown_target(), model);
        return;
    }
    // An array becomes no number, bool or string (a returned number or bool is reported by the return);
    // an assigned string is written through its reference.
    if (value.type.is_array && !target.is_handle &&
        (target.name == "string" || (site != conversion_into_return && is_primitive_type_name(target.name)))) {
        const bool referred = site == conversion_into_assigned && target.name == "string";
        report_conversion(context, expression, conversion_source_text(expression, value, model, true),
                          target.name + (referred ? "&" : ""), model);
        return;
    }
    // An object, or a funcdef handle, becomes a number, bool, enum value or string only through its
    // class's conversions; an any gives its value only to retrieve.
    if (!target.is_handle &&
        (is_primitive_type_name(target.name) || target.name == "string" || is_enum_type(target, model)) &&
        converts_only_by_methods(value.type, model) &&
        (conversion_cost(value, converted, model) < 0 || value.type.name == "any")) {
        const bool referred = is_written(target) || site == conversion_into_element ||
                              (site == conversion_into_assigned && target.name == "string");
        const bool template_variable = is_template_instance(value.type) && !value.type.is_handle;
        report_conversion(context, expression,
                          conversion_source_text(expression, value, model, true) + (template_variable ? "&" : ""),
                          target.name + (referred ? "&" : ""), model);
        return;
    }
    // A returned number or enum is checked with its return statement.
    if (site == conversion_into_return && !is_null_into_string(value, target)) return;
    if (is_bool_number_pair(value.type, target)) {
        SemanticType source = value.type;
        source.is_const = false;
        report_conversion(context, expression, script_type_name(source),
                          target.name + (site == conversion_into_element || is_written(target) ? "&" : ""), model);
        return;
    }
    check_special_conversion(context, expression, value, target, model, site);
}

namespace {

// The warning of an implicit numeric conversion that can change the value, or null.
const char* narrowing_warning(const Expr* expression, const ExprResult& value, const SemanticType& target,
                              CompilationModel& model, bool check_value) {
    if (!expression || compiler_options().compiler_warnings == 0) return nullptr;
    if (value.type.is_handle || value.type.is_array || target.is_handle || target.is_array || is_written(target))
        return nullptr;
    const NumericClass into = classify(target);
    const NumericClass from = classify(value.type);
    if (!into.known || !from.known) return nullptr;
    const ConstantResult constant = check_value ? evaluate_constant(expression, model) : ConstantResult();
    if (constant.valid) {
        if (into.is_float) return constant.is_float ? nullptr : integer_into_float(constant, target);
        return constant.is_float ? float_into_integer(constant.value, into) : integer_narrowing(constant, into);
    }
    return !into.is_float && from.is_float ? "Float value truncated in implicit conversion to integer" : nullptr;
}

} // namespace

void check_constant_narrowing(const AnalysisContext& context, const Expr* expression, const ExprResult& value,
                              const SemanticType& target, CompilationModel& model, bool check_value, int32_t line,
                              int32_t column) {
    const char* warning = narrowing_warning(expression, value, target, model, check_value);
    if (!warning) return;
    const SourcePosition at = line > 0 ? SourcePosition{line, column} : expression_start_position(expression);
    report_warning(model, diagnostic_file(context, *expression), at.line, at.column, warning);
}

void pass_written_argument(Expr* argument, const ExprResult& value, const SemanticType& type,
                           const std::string& fallback_file, const std::string& scope, CompilationModel& model) {
    if (passes_temporary_string(value, type)) argument->annotate().copy_slot = true;
    if (type.reference != reference_out || !value.has_type || !is_writable(value)) return;
    SemanticType written = through_typedef(type, model), variable = through_typedef(value.type, model);
    written.reference = variable.reference = reference_none;
    written.is_const = variable.is_const = false;
    const bool number = is_numeric_type(written) && is_numeric_type(variable) && !is_enum_type(written, model);
    const bool base_class = writes_base_into_derived(variable, type, model);
    const bool object_of_handle = written.is_handle && writes_across_handle(value, type, model);
    if (types_equal(written, variable) || !(number || base_class || object_of_handle)) return;
    const SourcePosition at = expression_start_position(argument);
    const std::string file = argument->file.empty() ? fallback_file : argument->file.str();
    if (base_class || is_enum_type(variable, model)) {
        // An object, or an enum that is no local variable, is written back through its reference, a
        // handle into the handle.
        const bool local = value.kind == symbol_local || value.kind == symbol_parameter;
        const bool object = !written.is_handle && (!number || (is_enum_type(variable, model) && !local));
        SemanticType shown = variable;
        shown.is_handle = written.is_handle;
        report_error(model, file, at.line, at.column,
                     "Can't implicitly convert from '" + script_type_name(written) + (number ? "" : "&") + "' to '" +
                         script_type_name(shown) + (object ? "&" : "") + "'.");
        return;
    }
    // A handle written into an object is the parameter's own, of a const object too.
    if (object_of_handle) written.is_const = through_typedef(type, model).is_const;
    argument->annotate().output_conversion_type = scoped_cpp_type_text(written, scope, model);
    if (const char* warning = narrowing_warning(argument, typed(written), variable, model, false))
        report_warning(model, file, at.line, at.column, warning);
}

void dereference_array_handle(Expr* expression, const ExprResult& value, const SemanticType& target) {
    if (!expression || !value.has_type || !value.type.is_handle || target.is_handle ||
        target.reference == reference_out)
        return;
    const bool container = value.type.is_array ? target.is_array
                                               : !target.is_array && value.type.name == target.name &&
                                                     target.name != "any" && is_builtin_object_name(target.name);
    if (container) expression->annotate().implicit_cast_to_value = true;
}

// A handle given where an engine object itself is wanted (a parameter, property or variable that is
// not a handle), or where its object's opImplConv gives a number or text, stands for its object; a
// null handle raises. A script class's handle converts by itself.
void dereference_engine_object_handle(Expr* expression, const ExprResult& value, const SemanticType& target,
                                      const CompilationModel& model) {
    if (!expression || !value.has_type || !value.type.is_handle || value.type.is_array || target.is_handle ||
        target.is_array || target.reference == reference_out)
        return;
    const ClassInfo* wanted = lookup_scoped_name(model, target.name, "");
    const ClassInfo* given = lookup_scoped_name(model, value.type.name, "");
    if (!given || !given->is_api || given->is_enum || given->is_funcdef) return;
    if ((wanted && wanted->is_api && derives_from(model, target.name, value.type.name)) ||
        ((is_primitive_type_name(target.name) || target.name == "string") &&
         owns_method_named(*given, model, "opImplConv")))
        expression->annotate().implicit_cast_to_value = true;
}

// A handle given a value that a constructor of its script class takes holds a new object made from it.
void construct_handle_target(Expr* expression, const ExprResult& value, const SemanticType& target,
                             const CompilationModel& model) {
    if (!target.is_handle || target.is_array || value.type.is_handle || value.type.name == "null") return;
    SemanticType object = target;
    object.is_handle = false;
    object.is_const = false;
    object.reference = reference_none;
    if (converts_through_script_constructor(call_result_value(expression, value), object, model))
        expression->annotate().constructed_handle = scoped_cpp_type_text(object, "", model);
}

void choose_funcdef_overload(Expr* expression, const ExprResult& value, const SemanticType& target,
                             const CompilationModel& model) {
    if (is_handle_expression(expression)) expression = static_cast<UnaryExpr*>(expression)->operand.get();
    auto* name = node_cast<IdentifierExpr>(expression);
    if (!name || !target.is_handle || target.is_array || !names_any_function(name, value, model, "")) return;
    const ClassInfo* funcdef = lookup_scoped_name(model, target.name, "");
    const PositionList& found = functions_named(model, value.symbol.empty() ? name->name : value.symbol);
    if (!funcdef || !funcdef->is_funcdef || found.size() < 2) return;
    for (const size_t position : found) {
        const FunctionInfo& function = model.functions[position];
        if (function.is_api || !function.owner.empty() || !function_matches_funcdef(function, *funcdef)) continue;
        SemanticType signature = target;
        signature.is_handle = false;
        signature.is_const = false;
        signature.reference = reference_none;
        name->texts.write().cpp_text = "static_cast<::zoq_overload_of<" + scoped_cpp_type_text(signature, "", model) +
                                       ">::type>(" + function_cpp_name(function, model) + ")";
        return;
    }
}

void convert_script_object_to_number(Expr* expression, const ExprResult& value, const SemanticType& target,
                                     const CompilationModel& model) {
    if (target.is_handle || target.is_array || !is_primitive_type_name(target.name) || target.name == "bool" ||
        target.name == "void" || value.type.is_array)
        return;
    const ClassInfo* record = lookup_scoped_name(model, value.type.name, "");
    if (!is_script_class(record) || conversion_cost(value, target, model) < 0) return;
    expression->annotate().number_conversion = target.name;
    if (const FunctionInfo* method = number_conversion_method(*record, target.name, false, model))
        expression->annotate().conversion_method = conversion_method_pointer(*method, model);
}

void record_implicit_cast(Expr* expression, const ExprResult& value, const SemanticType& target,
                          const CompilationModel& model) {
    dereference_array_handle(expression, value, target);
    choose_funcdef_overload(expression, value, target, model);
    if (!expression || !value.has_type) return;
    convert_script_object_to_number(expression, value, target, model);
    // An enum value given to a string is the text of its number.
    if (type_is_named(target, "string") && !is_written(target) && !value.type.is_handle && !value.type.is_array &&
        is_enum_type(value.type, model))
        expression->annotate().number_conversion = "string";
    // An any handle given to an any value gives its object; any other value is stored in the any.
    if (target.name == "any" && value.type.name == "any")
        dereference_engine_object_handle(expression, value, target, model);
    if (target.name == "ref" || target.name == "any" || target.name == "var" || target.name == "?") return;
    dereference_engine_object_handle(expression, value, target, model);
    // A weak reference given for an object gives the object it leads to (a null access once gone).
    if (weak_reference_target(value.type) && !weak_reference_target(target) && !target.is_handle && !target.is_array &&
        conversion_cost(value, target, model) >= 0) {
        expression->annotate().implicit_cast_method = "get";
        expression->annotate().implicit_cast_to_value = true;
        return;
    }
    record_cast_method(expression, value, target, model);
}

void record_cast_method(Expr* expression, const ExprResult& value, const SemanticType& target,
                        const CompilationModel& model) {
    std::string method;
    if (!find_implicit_cast_method(value.type, target, model, &method)) return;
    expression->annotate().implicit_cast_method = method;
    expression->annotate().implicit_cast_to_value = !target.is_handle;
}

bool is_string_element(const Expr* expression, const CompilationModel& model) {
    const auto* index = node_cast<const IndexExpr>(expression);
    if (!index || !index->more_indices.empty()) return false;
    const ExprResult* object = model.expression_results.find(index->object.get());
    return object && object->has_type && is_plain_type_named(*object, "string");
}

bool gives_string_element(const Expr* expression, const CompilationModel& model) {
    if (const auto* conditional = node_cast<const ConditionalExpr>(expression))
        return gives_string_element(conditional->when_true.get(), model) ||
               gives_string_element(conditional->when_false.get(), model);
    return is_string_element(expression, model);
}

void read_string_elements_as_bytes(Expr* expression, const SemanticType& target, const CompilationModel& model) {
    if (is_written(target)) return;
    if (auto* conditional = node_cast<ConditionalExpr>(expression)) {
        read_string_elements_as_bytes(conditional->when_true.get(), target, model);
        read_string_elements_as_bytes(conditional->when_false.get(), target, model);
    } else if (auto* list = node_cast<ArrayLiteralExpr>(expression); list && target.is_array && !target.is_handle) {
        for (auto& element : list->elements) read_string_elements_as_bytes(element.get(), element_type(target), model);
    } else if (is_numeric_type(target) && is_string_element(expression, model)) {
        expression->annotate().string_byte = true;
    } else if (is_real_value(expression, model) && !target.is_handle && !target.is_array && is_integer_type(target)) {
        expression->annotate().number_conversion = target.name;
    }
}

void pass_written_string_element(Expr* expression, const SemanticType& target, const CompilationModel& model) {
    if (is_written(target) && type_is_named(target, "uint8") && is_string_element(expression, model))
        expression->annotate().string_byte_slot = true;
}

void annotate_array_literal(const SemanticType& target, Expr* expression, const CompilationModel& model) {
    auto* list = node_cast<ArrayLiteralExpr>(expression);
    std::string cell;
    if (list && !target.is_handle && !target.is_array && strip_template_wrapper(target.name, "grid", cell)) {
        // Each row of a grid's list is a list of its cells.
        const SemanticType row = resolve_type_text("array<" + cell + ">");
        for (auto& item : list->elements) annotate_array_literal(row, item.get(), model);
        return;
    }
    if (!list || !target.is_array) return;
    if (target.element_is_handle) {
        list->elements_are_handles = true;
        // A list element that makes an array for a handle is annotated as that array's list.
        for (auto& element : list->elements) {
            adopt_constructed_value(element.get());
            share_value_into_handle(element.get(), element_type(target), model);
            annotate_array_literal(element_type(target), element.get(), model);
        }
        return;
    }
    const SemanticType element = element_type(target);
    const ClassInfo* record =
        element.is_handle || element.is_array ? nullptr : lookup_scoped_name(model, element.name, std::string());
    if (is_script_class(record)) {
        list->elements_are_values = true;
        for (auto& item : list->elements) {
            auto* call = node_cast<CallExpr>(item.get());
            const auto* callee = call ? node_cast<const IdentifierExpr>(call->callee.get()) : nullptr;
            if (callee && callee->name == element.name && call->constructor_call && !call->is_list_construct)
                call->adopted = true;
        }
    }
    for (auto& item : list->elements) annotate_array_literal(element, item.get(), model);
}

} // namespace ZOQ::Compiler
