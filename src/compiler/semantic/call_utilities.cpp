#include "semantic/call_utilities.h"

#include <algorithm>
#include <cassert>
#include <unordered_set>

#include "frontend/ast.h"
#include "semantic/compilation_model.h"
#include "semantic/expression_names.h"
#include "semantic/name_resolution.h"
#include "semantic/numeric_types.h"
#include "semantic/scoped_lookup.h"
#include "semantic/script_type_name.h"
#include "semantic/type_predicates.h"
#include "semantic/type_text_utilities.h"

namespace ZOQ::Compiler {

std::string function_signature_text(const SemanticType& return_type, const std::string& name,
                                    const std::vector<ParameterInfo>& parameters) {
    std::string text = script_type_name(return_type) + " " + name + "(";
    for (size_t i = 0; i < parameters.size(); ++i) {
        text += (i ? ", " : "") + script_type_name(parameters[i].type);
        const ParameterInfo& parameter = parameters[i];
        // The script text keeps string defaults in quotes; engine rows have only default_text.
        const std::string& value =
            parameter.default_script_text.empty() ? parameter.default_text : parameter.default_script_text;
        if (parameter.has_default && !value.empty()) text += " = " + value;
    }
    return text + ")";
}

bool describe_named_function(const std::function<std::string()>& name_source, const CompilationModel& model,
                             const std::string& scope, std::string& out) {
    assert(name_source && "describe_named_function needs a name source");
    if (!name_source) return false;
    const std::string name = name_source();
    if (name.empty()) return false;
    for (const FunctionInfo* function : find_functions_by_name(model, scope, name)) {
        if (!function->owner.empty()) continue;
        out = function_signature_text(function->return_type, unqualified_name(function->name), function->parameters);
        return true;
    }
    return false;
}

std::string cpp_string_expression(const std::string& text) {
    std::string literal = "\"";
    for (unsigned char c : text) {
        if (c == '\\' || c == '"') {
            literal += '\\';
            literal += static_cast<char>(c);
        } else if (c < 32 || c > 126) {
            literal += '\\';
            literal += static_cast<char>('0' + (c >> 6));
            literal += static_cast<char>('0' + ((c >> 3) & 7));
            literal += static_cast<char>('0' + (c & 7));
        } else {
            literal += static_cast<char>(c);
        }
    }
    return "::string(" + literal + "\", " + std::to_string(text.size()) + ")";
}

bool is_c_math_function_name(const FunctionInfo& function) {
    static const std::unordered_set<std::string> names = {
        "fmod",       "remainder", "remquo", "fma",    "fmax",   "fmin",  "fdim",      "exp",        "exp2",
        "expm1",      "log",       "log10",  "log2",   "log1p",  "pow",   "sqrt",      "cbrt",       "hypot",
        "sin",        "cos",       "tan",    "asin",   "acos",   "atan",  "atan2",     "sinh",       "cosh",
        "tanh",       "asinh",     "acosh",  "atanh",  "erf",    "erfc",  "trunc",     "nearbyint",  "rint",
        "frexp",      "ldexp",     "modf",   "scalbn", "ilogb",  "logb",  "nextafter", "nexttoward", "copysign",
        "fpclassify", "abs",       "ceil",   "floor",  "logf",   "powf",  "sqrtf",     "sinf",       "cosf",
        "tanf",       "asinf",     "acosf",  "atanf",  "atan2f", "ceilf", "floorf"};
    return names.count(function.name) > 0;
}

bool is_builtin_type_name(const std::string& name) {
    static const std::unordered_set<std::string> names = {
        "void",   "bool",  "int8",   "uint8",  "int16",   "uint16", "int", "uint", "int32",      "uint32", "int64",
        "uint64", "float", "double", "size_t", "uintptr", "string", "any", "var",  "dictionary", "ref"};
    return names.count(name) > 0;
}

bool is_handle_expression(const Expr* operand) {
    const auto* unary = node_cast<const UnaryExpr>(operand);
    return unary && unary->op == TokenKind::at;
}

bool names_variable(const ExprResult& value) {
    return value.kind == symbol_local || value.kind == symbol_parameter || value.kind == symbol_global ||
           value.kind == symbol_member_field;
}

bool names_function(const Expr* node, const ExprResult& value) {
    const auto* identifier = node_cast<const IdentifierExpr>(node);
    return identifier && value.kind == symbol_function &&
           unqualified_name(value.symbol) == unqualified_name(std::string(identifier->name));
}

ExprResult call_result_value(const Expr* node, const ExprResult& value) {
    ExprResult result = value;
    if (node_cast<const CallExpr>(node) && result.kind == symbol_function) result.kind = symbol_none;
    return result;
}

const Expr* without_handle_mark(const Expr* node) {
    return is_handle_expression(node) ? static_cast<const UnaryExpr*>(node)->operand.get() : node;
}

bool names_function_argument(const Expr* node, const ExprResult& value) {
    return names_function(without_handle_mark(node), value);
}

bool names_method_value(const Expr* node, const ExprResult& value) {
    const auto* member = node_cast<const MemberAccessExpr>(node);
    return member && !member->is_scope_access && value.kind == symbol_method;
}

std::string function_operand_name(const Expr* node, const ExprResult& value) {
    if (names_function(node, value)) return unqualified_name(std::string(node_cast<const IdentifierExpr>(node)->name));
    if (value.kind != symbol_function) return std::string();
    if (const auto* member = node_cast<const MemberAccessExpr>(node); member && member->is_scope_access)
        return expression_scoped_name(node);
    return node_cast<const ConditionalExpr>(node) ? unqualified_name(value.symbol) : std::string();
}

bool names_any_function(const Expr* node, const ExprResult& value, const CompilationModel& model,
                        const std::string& scope) {
    if (names_function(node, value)) return true;
    const auto* identifier = node_cast<const IdentifierExpr>(node);
    return identifier && !value.has_type && value.kind == symbol_none &&
           !find_functions_by_name(model, identifier->is_global_scope ? std::string() : scope, identifier->name)
                .empty();
}

bool names_method(const Expr* node, const ExprResult& value, const CompilationModel& model, const std::string& scope) {
    if (value.kind == symbol_method) return true;
    const auto* name = node_cast<const IdentifierExpr>(node);
    if (!name || (value.kind != symbol_function && value.kind != symbol_none)) return false;
    const auto functions = find_functions_by_name(model, name->is_global_scope ? std::string() : scope, name->name);
    return !functions.empty() && !functions.front()->owner.empty();
}

bool names_type(const Expr* node, const ExprResult& value) {
    return node_cast<const IdentifierExpr>(node) && value.kind == symbol_type_name;
}

bool in_script_namespace(const CompilationModel& model, const std::string& qualifier, const std::string& scope) {
    const std::string first = qualifier.substr(0, qualifier.find("::"));
    return !first.empty() &&
           (model.namespace_names.count(first) || model.namespace_names.count(join_scoped_name(scope, first)));
}

bool is_bool_number_pair(const SemanticType& a, const SemanticType& b) {
    if (a.is_array || a.is_handle || b.is_array || b.is_handle) return false;
    const auto number = [](const SemanticType& t) {
        return is_integer_type(t) || t.name == "float" || t.name == "double";
    };
    return (a.name == "bool" && number(b)) || (b.name == "bool" && number(a));
}

bool primitive_becomes_string(const SemanticType& value, const SemanticType& parameter) {
    return !value.is_array && !value.is_handle && (is_numeric_type(value) || value.name == "bool") &&
           parameter.name == "string" && !parameter.is_array && !parameter.is_handle &&
           parameter.reference != reference_out && !(parameter.reference == reference_inout && !parameter.is_const);
}

bool is_copy_constructor_or_assignment(const FunctionInfo& function, const CompilationModel& model) {
    if (function.is_api || function.parameters.size() != 1) return false;
    if (!function.is_constructor && unqualified_name(function.name) != "opAssign") return false;
    const SemanticType& type = function.parameters[0].type;
    if (type.is_handle || type.is_array || !is_copy_reference(type, function.is_constructor)) return false;
    const ClassInfo* found = lookup_scoped_name(model, type.name, name_scope(function.name));
    return found && found->name == function.owner;
}

bool is_copy_reference(const SemanticType& type, bool constructor) {
    return type.reference == reference_in || (!constructor && type.reference == reference_inout);
}

bool has_named_arguments(const std::vector<std::string>& argument_names) {
    return std::any_of(argument_names.begin(), argument_names.end(),
                       [](const std::string& name) { return !name.empty(); });
}

bool has_no_named_arguments(const std::vector<std::string>& argument_names) {
    return !has_named_arguments(argument_names);
}

std::optional<std::vector<size_t>> array_argument_order(const std::vector<std::string>& argument_names, size_t count) {
    std::vector<int64_t> places(2, -1);
    for (size_t i = 0; i < count; ++i) {
        const std::string name = i < argument_names.size() ? argument_names[i] : std::string();
        const size_t place = name.empty() ? i : name == "length" ? 0 : name == "value" ? 1 : places.size();
        if (place >= places.size() || places[place] >= 0) return std::nullopt;
        places[place] = static_cast<int64_t>(i);
    }
    std::vector<size_t> order;
    for (int64_t index : places) {
        if (index < 0) break;
        order.push_back(static_cast<size_t>(index));
    }
    if (order.size() != count) return std::nullopt;
    return order;
}

std::string parameter_list_text(const FunctionInfo& function) {
    std::string text = "(";
    for (size_t i = 0; i < function.parameters.size(); ++i)
        text += (i ? "," : "") + script_type_declaration_text(function.parameters[i].type);
    return text + ")";
}

bool has_placeholder_argument(const ExpressionList& arguments) {
    return std::any_of(arguments.begin(), arguments.end(),
                       [](const auto& argument) { return node_cast<const VoidExpr>(argument.get()) != nullptr; });
}

bool all_constructors(const std::vector<const FunctionInfo*>& functions) {
    return std::all_of(functions.begin(), functions.end(),
                       [](const FunctionInfo* function) { return function->is_constructor; });
}

SemanticType qualify_type_names(SemanticType type, const CompilationModel& model, const std::string& scope) {
    if (const ClassInfo* found = lookup_scoped_name(model, type.name, scope))
        type.name = scope_independent_name(model, found->name);
    if (type.element) type.element = std::make_shared<SemanticType>(qualify_type_names(*type.element, model, scope));
    return type;
}

} // namespace ZOQ::Compiler
