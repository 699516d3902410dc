/*
 * Writes the wrappers for string methods, global functions, constants and global variables, in
 * that order. Each wrapper is one script function, emitted with a directive and a payload made of
 * access mask, owner type or namespace, a tab and the declaration. The argument and result
 * encoders decide whether a signature can cross; when one of them refuses, the row is dropped
 * without a message. The row's number has been used by then, so leaving a wrapper out does not
 * rename the others.
 */
#include "bridge/bridge_generation.h"

#include "bridge/bridge_names.h"
#include "bridge/bridge_reach.h"
#include "bridge/operator_expression.h"
#include "bridge/wrapper_arguments.h"
#include "registry/api_declaration.h"
#include "registry/api_member_metadata.h"
#include "registry/api_string_methods.h"
#include "registry/compiler_options.h"
#include "registry/module_namespaces.h"

#include <algorithm>

namespace ZOQ::Compiler {

namespace {

// A const method works on a copy of the string and is published as "method"; any other takes it as
// &inout and is published as "update", so the caller gets the changed string back. The access mask
// does not filter here, it is only written into the payload.
void wrap_string_method(BridgeGeneration& g, const ApiStringMethod& row, const std::string& w) {
    std::string declaration = qualify_identifiers(row.declaration);
    if (g.is_excluded(w) || (declaration.size() > 10 && declaration.find("get_address") != std::string::npos)) return;
    ApiDeclaration parsed;
    parse_api_declaration(parsed, declaration);
    if (!parsed.valid) return;
    WrapperArguments a =
        decode_wrapper_arguments(parsed.parameters, g.context, parsed.is_const ? "string self" : "string &inout self");
    if (!a.ok) return;
    std::string call;
    if (is_operator_name(parsed.name)) {
        // An operator is written as an expression on self and so has room for one operand at most.
        // An empty expression means that there is no spelling for it, and the row is dropped
        // below.
        if (parsed.parameters.size() >= 2) return;
        call = operator_expression(parsed.name, "self", a.call_arguments, "string");
    } else {
        call = "self." + parsed.name + "(" + a.call_arguments + ")";
    }
    if (call.empty()) return;
    std::string result(trim_blanks(parsed.return_type)), rt, body;
    std::string without_reference = result;
    // strip_suffix has to run first, as it removes the "&" that the comparison expects to be gone.
    // For "string&" this leaves "string", and the call becomes a plain statement: the result is
    // self, which already travels back through &inout.
    bool returns_receiver = strip_suffix(without_reference, "&") && without_reference == "string";
    if (returns_receiver || result == "void") {
        rt = "void";
        body = call + ";";
    } else if (!encode_wrapper_result(bridge_value_spelling(parsed.return_type, g.context), g.context, rt, body, call,
                                      &a)) {
        return;
    }
    g.emit(w, rt + " " + w + "(" + a.parameters + ") { " + body + " }", parsed.is_const ? "method" : "update",
           std::to_string(row.access_mask) + " string\t" + declaration);
}

// `listed` holds the accessors named by the property rows; `all` holds these and the functions
// that are themselves marked as accessors, so it contains `listed`.
struct Accessors {
    std::unordered_set<std::string> listed, all;
};

Accessors accessor_names(const std::vector<ApiFunction>& functions) {
    Accessors names;
    for (const ApiFunction& function : functions)
        if (function.kind == ApiFunction::property_accessor) names.all.insert(function.name);
    for (const ApiGlobalPropertyRow& row : api_global_property_rows()) {
        if (!row.is_accessor) continue;
        std::string name = row.namespace_name.empty() ? std::string(row.text)
                                                      : std::string(row.namespace_name) + "::" + std::string(row.text);
        names.listed.insert(name);
        names.all.insert(name);
    }
    return names;
}

// Digits, underscores and colons do not count, but at least one capital is needed: MAX_2 passes,
// _2 does not, and ns::MAX fails because of its lower-case namespace.
bool all_upper_case(const std::string& name) {
    return std::any_of(name.begin(), name.end(), [](char c) { return c >= 'A' && c <= 'Z'; }) &&
           std::none_of(name.begin(), name.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

void wrap_global_function(BridgeGeneration& g, const ApiFunction& function, const Accessors& accessors,
                          const std::string& w) {
    uint32_t mask = api_function_access_bits(function);
    const std::string& name = function.name;
    // Names that begin with two underscores are skipped, which is also how the generated wrappers'
    // own names begin.
    if (!g.reaches(mask) || name.empty() || (name.size() >= 4 && name.starts_with("zoq_")) ||
        (name.size() >= 2 && name.starts_with("__")) || g.is_excluded(w))
        return;
    // A function of plain kind still counts as an accessor if a property row lists it, and its
    // declaration then ends in " property".
    bool accessor = function.kind != ApiFunction::plain || accessors.listed.count(name);
    // A plain function without parameters is dropped when a get_ accessor of that name exists, or
    // when its name looks like a constant, so that it does not appear beside the property of the
    // same name.
    if (!accessor && function.parameters.empty() && (accessors.all.count("get_" + name) || all_upper_case(name)))
        return;
    WrapperArguments a = decode_wrapper_arguments(function.parameters, g.context, "");
    if (!a.ok) return;
    std::string call = name + "(" + a.call_arguments + ")", rt, body;
    bool properties = function.kind == ApiFunction::property_accessor && compiler_options().property_accessor_mode > 0;
    // With property accessors enabled, get_cin() is read as cin and set_x(v) becomes an assignment
    // to x. The prefix must open the full name, so ns::get_x keeps the form of a call.
    if (properties && function.parameters.empty() && name.starts_with("get_")) call = name.substr(4);
    if (properties && function.parameters.size() == 1 && name.starts_with("set_")) {
        rt = "void";
        body = name.substr(4) + " = " + a.call_arguments + ";";
    } else if (!encode_wrapper_result(function.return_type, g.context, rt, body, call, &a)) {
        return;
    }
    // The last "::" separates the namespace: a::b::f is published as f in a::b, while the
    // wrapper's body calls the full name. A name without one leaves the namespace empty but keeps
    // the tab.
    size_t colon = name.size() >= 2 ? name.rfind("::") : std::string::npos;
    std::string space = colon == std::string::npos ? "" : name.substr(0, colon);
    std::string short_name = colon == std::string::npos ? name : name.substr(colon + 2);
    g.emit(w, rt + " " + w + "(" + a.parameters + ") { " + body + " }", "api",
           std::to_string(mask) + " " + space + "\t" + bridge_value_spelling(function.return_type, g.context) + " " +
               short_name + "(" + a.declared_parameters + ")" + (accessor ? " property" : ""));
}

void wrap_constant(BridgeGeneration& g, const ApiConstant& constant, const std::string& w) {
    const std::string& name = constant.name;
    if (name.empty() || name.find("::") != std::string::npos || g.is_excluded(w)) return;
    uint32_t mask = api_global_access_bits(name, "get_" + name);
    if (!g.reaches(mask)) return;
    BridgeTypeClass type = classify_bridge_type(constant.declaration_type, g.context, true);
    bool is_enum = type.kind == BridgeTypeKind::enum_value;
    if (type.kind != BridgeTypeKind::plain && !is_enum) return;
    // An enumerator crosses as an int through an explicit cast, while the payload still declares
    // the enum type.
    g.emit(w, (is_enum ? "int" : type.text) + " " + w + "() { return " + (is_enum ? "int(" + name + ")" : name) + "; }",
           "api", std::to_string(mask) + " \t" + type.text + " get_" + name + "() property");
}

void wrap_global_variable(BridgeGeneration& g, const ApiGlobalPropertyRow& row,
                          const std::unordered_set<std::string>& constants, const std::string& w) {
    if (row.is_accessor || g.is_excluded(w) || !g.reaches(row.access_mask)) return;
    std::string declaration(trim_blanks(row.text));
    // The const prefix goes first, so that "const float x" splits into the type float and the name
    // x.
    strip_const_prefix(declaration);
    std::string type, name;
    split_parameter(declaration, type, name);
    if (name.empty()) return;
    std::string space(row.namespace_name);
    std::string qualified = space.empty() ? name : space + "::" + name;
    BridgeTypeKind kind = classify_bridge_type(type, g.context, true).kind;
    // Plain and enum values that are also constants are skipped, which avoids a second get_ entry
    // for one name. Other types go on even when listed there, because wrap_constant accepts only
    // those two kinds.
    if ((kind == BridgeTypeKind::plain || kind == BridgeTypeKind::enum_value) && constants.count(qualified)) return;
    std::string rt, body;
    if (!encode_wrapper_result(type, g.context, rt, body, qualified, nullptr)) return;
    g.emit(w, rt + " " + w + "() { " + body + " }", "api",
           std::to_string(row.access_mask) + " " + space + "\t" + bridge_value_spelling(type, g.context) + " get_" +
               name + "() property");
}

} // namespace

void emit_global_wrappers(BridgeGeneration& g) {
    size_t n = 0;
    for (const ApiStringMethod& row : api_string_methods())
        wrap_string_method(g, row, "__zoq_api_s" + std::to_string(n++));

    TableView<ApiFunction> functions = qualified_global_function_table();
    Accessors accessors = accessor_names(*functions);
    // Functions and constants share this counter, so with 100 functions the first constant is
    // __zoq_api_g100. String methods and global variables count from 0 on their own. The counters
    // advance before a row is judged, which ties each name to a table position.
    size_t number = 0;
    for (const ApiFunction& function : *functions)
        wrap_global_function(g, function, accessors, "__zoq_api_" + std::to_string(number++));

    TableView<ApiConstant> constants = api_global_properties();
    for (const ApiConstant& constant : *constants) wrap_constant(g, constant, "__zoq_api_g" + std::to_string(number++));
    // Filled from the whole table, including constants that got no wrapper, and needed complete
    // before the first global variable is looked at.
    std::unordered_set<std::string> constant_names;
    for (const ApiConstant& constant : *constants) constant_names.insert(constant.name);

    size_t index = 0;
    for (const ApiGlobalPropertyRow& row : api_global_property_rows())
        wrap_global_variable(g, row, constant_names, "__zoq_api_ng" + std::to_string(index++));
}

} // namespace ZOQ::Compiler
