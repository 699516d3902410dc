/*
 * Emits script wrapper functions for the rows of the value-type member table, so that properties,
 * constructors and methods can be reached as free functions. The driver at the end decides how the
 * receiver is passed: a type in held_value_types arrives as a uint64 id and is reached through its
 * box, a type in value_types as the value itself. It then hands a ValueMember to one of three
 * emitters, which share the conversions of decode_wrapper_arguments and encode_wrapper_result.
 * Both type maps must be filled beforehand, since rows of a type in neither are skipped.
 */
#include "bridge/bridge_generation.h"

#include "bridge/bridge_names.h"
#include "bridge/operator_expression.h"
#include "bridge/wrapper_arguments.h"
#include "registry/api_declaration.h"
#include "registry/api_member_metadata.h"
#include "registry/api_type_kinds.h"
#include "registry/compiler_options.h"
#include "registry/module_namespaces.h"

#include <stdexcept>

namespace ZOQ::Compiler {

namespace {

// One row of the value-type member table and the family of its type.
struct ValueMember {
    ValueMember(const ApiMemberRow& row, std::string w) : row(row), w(std::move(w)) {}

    // Refers into the member table, so a ValueMember must not outlive the row it was built from.
    const ApiMemberRow& row;
    std::string w; // wrapper name, from the row position
    std::string m; // access mask of the type
    bool boxed = false;
    std::string index, tn;  // boxed: value-type index and script name
    std::string receiver;   // "self", or the boxed value
    std::string entry_type; // the type name in entries

    // Mask 1, entry type T and declaration "int x" give "1 T", a tab and "int x".
    std::string entry(const std::string& declaration) const { return m + " " + entry_type + "\t" + declaration; }
};

void emit_property(BridgeGeneration& g, const ValueMember& v) {
    std::string declaration = qualify_identifiers(v.row.declaration);
    std::string mt, mn;
    split_parameter(declaration, mt, mn);
    if (mn.empty()) return;
    // This removes the const from mt, so the getter returns the bare type, and the flag later
    // holds back the setter.
    bool read_only = strip_const_prefix(mt);
    std::string rt, body;
    // A property whose type has no return form is dropped completely, setter included.
    if (!encode_wrapper_result(mt, g.context, rt, body, v.receiver + "." + mn, nullptr)) return;
    const std::string& t = v.row.type;
    std::string getter = mt + " get_" + mn + "() const property";
    if (v.boxed)
        g.emit(v.w, rt + " " + v.w + "(uint64 self) { " + body + " }", "hmethod", v.entry(getter));
    else
        g.emit(v.w, rt + " " + v.w + "(" + t + " self) { " + body + " }", "field",
               v.entry(getter + "|" + std::string(trim_blanks(declaration)) + "|@@FIELD:" + mn + "@@"));
    // The setter's name is the getter's plus "s", such as __zoq_api_v7s for row 7, and it can be
    // excluded while the getter stays.
    std::string setter = v.w + "s";
    if (read_only || g.is_excluded(setter)) return;
    ApiParameter value;
    value.type = mt;
    value.name = "value";
    // An unboxed receiver is taken as &inout so that the assignment reaches the caller's value; a
    // boxed one is changed inside its box.
    WrapperArguments a = decode_wrapper_arguments({value}, g.context, v.boxed ? "uint64 self" : t + " &inout self");
    if (!a.ok) return;
    g.emit(setter,
           "void " + setter + "(" + a.parameters + ") { " + v.receiver + "." + mn + " = " + a.call_arguments + "; }",
           v.boxed ? "hmethod" : "update", v.entry("void set_" + mn + "(" + mt + " value) property"));
}

void emit_constructor(BridgeGeneration& g, const ValueMember& v) {
    std::string d0 = qualify_identifiers(v.row.declaration);
    ApiDeclaration declaration;
    parse_api_declaration(declaration, d0);
    if (!declaration.valid) return;
    WrapperArguments a = decode_wrapper_arguments(declaration.parameters, g.context, "");
    if (!a.ok) return;
    const std::string& t = v.row.type;
    if (!v.boxed) {
        g.emit(v.w, t + " " + v.w + "(" + a.parameters + ") { return " + t + "(" + a.call_arguments + "); }",
               "construct", v.entry(d0));
        return;
    }
    // A single argument of a held type already decodes to an object taken from its box, so it is
    // inserted directly instead of through a constructor call.
    bool copies_boxed =
        declaration.parameters.size() == 1 &&
        classify_bridge_type(declaration.parameters[0].type, g.context, false).kind == BridgeTypeKind::held_value;
    std::string x = copies_boxed ? a.call_arguments : v.tn + "(" + a.call_arguments + ")";
    // The object becomes items[0] of a new box, which is where the receiver text of boxed members
    // looks for it, and the caller gets the pool id.
    g.emit(v.w,
           "uint64 " + v.w + "(" + a.parameters + ") { __zoq_api_box_" + v.index +
               " held_object; held_object.items.insert_last(" + x + "); return __zoq_api_hput_" + v.index +
               "(held_object); }",
           "hconstruct", v.entry(d0));
}

// The member call, operator or property access; empty when there is none.
std::string method_call(const ApiDeclaration& declaration, const std::string& receiver, const WrapperArguments& a,
                        const BridgeTypeContext& context) {
    const std::string& name = declaration.name;
    size_t count = declaration.parameters.size();
    bool properties = declaration.is_property && compiler_options().property_accessor_mode >= 1;
    // Operators with two or more parameters give an empty text, which makes emit_method skip the
    // row.
    if (is_operator_name(name))
        return count >= 2 ? ""
                          : operator_expression(name, receiver, a.call_arguments,
                                                bridge_value_spelling(declaration.return_type, context));
    // With property accessors on, get_x() turns into receiver.x and set_x(v) into receiver.x = v;
    // substr(4) cuts off the prefix.
    if (properties && count == 0 && name.starts_with("get_")) return receiver + "." + name.substr(4);
    if (properties && count == 1 && name.starts_with("set_"))
        return receiver + "." + name.substr(4) + " = " + a.call_arguments;
    return receiver + "." + name + "(" + a.call_arguments + ")";
}

// Judges by the type's name alone: for row type T, both "T&" and "T &" match, while "const T&" and
// plain "T" do not.
bool returns_itself(const std::string& return_type, const ValueMember& v) {
    std::string rt(trim_blanks(return_type));
    if (!rt.ends_with("&")) return false;
    std::string_view before = trim_blanks(std::string_view(rt).substr(0, rt.size() - 1));
    return before == v.row.type || (v.boxed && before == v.tn);
}

// The declaration with a by-value spelling of a reference result.
std::string published_by_value(const std::string& d0, const BridgeTypeContext& context) {
    // Splitting at the first parenthesis leaves the parameters and any trailing const as they
    // were. The declaration must contain one.
    size_t open = d0.find('(');
    std::string type, name;
    split_parameter(std::string_view(d0).substr(0, open), type, name);
    return bridge_value_spelling(type, context) + " " + name + d0.substr(open);
}

void emit_method(BridgeGeneration& g, const ValueMember& v) {
    std::string d0 = qualify_identifiers(v.row.declaration);
    ApiDeclaration declaration;
    parse_api_declaration(declaration, d0);
    // Names that begin with two underscores get no wrapper.
    if (!declaration.valid || (declaration.name.size() >= 2 && declaration.name.starts_with("__"))) return;
    const std::string& t = v.row.type;
    // Const methods and the two comparison operators work on a copy of an unboxed receiver. Other
    // methods take &inout, so their changes get back to the caller.
    bool self_by_value =
        !v.boxed && (declaration.is_const || declaration.name == "opCmp" || declaration.name == "opEquals");
    std::string self = v.boxed ? "uint64 self" : self_by_value ? t + " self" : t + " &inout self";
    WrapperArguments a = decode_wrapper_arguments(declaration.parameters, g.context, self);
    if (!a.ok) return;
    std::string c = method_call(declaration, v.receiver, a, g.context);
    if (c.empty()) return;
    bool itself = returns_itself(declaration.return_type, v);
    std::string rt0(trim_blanks(declaration.return_type));
    std::string wrapper_type, body;
    bool converted;
    // A method that returns its own type by reference is called as a statement, because the
    // receiver already carries the effect. This does not hold for a receiver passed by value,
    // where the returned value is the only outcome.
    bool plain_call = self_by_value ? false : itself || (v.boxed && rt0 == "void");
    if (plain_call) // the reference arguments are still written back
        converted = encode_wrapper_result("void", g.context, wrapper_type, body, c, &a);
    else
        converted = encode_wrapper_result(bridge_value_spelling(rt0, g.context), g.context, wrapper_type, body, c, &a);
    if (!converted) return;
    // The entry keeps the declared return type for update wrappers and for boxed methods that
    // return themselves; the others are published with the by-value spelling.
    bool keeps_declaration = (v.boxed && itself) || (!v.boxed && !self_by_value);
    std::string kind = v.boxed ? "hmethod" : self_by_value ? "method" : "update";
    g.emit(v.w, wrapper_type + " " + v.w + "(" + a.parameters + ") { " + body + " }", kind,
           v.entry(keeps_declaration ? d0 : published_by_value(d0, g.context)));
}

// A type without a kind entry throws instead of getting a mask of 0.
uint32_t access_mask_of(const std::string& type) {
    const ApiTypeKindEntry* entry = find_api_type_kind(type);
    if (!entry) throw std::out_of_range("unordered_map::at");
    return static_cast<uint32_t>(entry->access_mask);
}

} // namespace

void emit_value_member_wrappers(BridgeGeneration& g) {
    const std::vector<ApiMemberRow>& rows = api_value_members();
    for (size_t n = 0; n < rows.size(); ++n) {
        const ApiMemberRow& row = rows[n];
        // The number is the position in the whole table, skipped rows included, so leaving out one
        // type does not rename the wrappers of another.
        ValueMember v(row, "__zoq_api_v" + std::to_string(n));
        if (g.is_excluded(v.w)) continue;
        // Held types are looked up first, so a type present in both maps is treated as boxed.
        auto held = g.context.held_value_types.find(row.type);
        if (held != g.context.held_value_types.end()) {
            v.boxed = true;
            v.index = std::to_string(held->second.first);
            v.tn = held->second.second;
            v.receiver = "__zoq_api_hget_" + v.index + "(self).items[0]";
            v.entry_type = v.tn;
        } else if (g.context.value_types.count(row.type)) {
            v.receiver = "self";
            v.entry_type = row.type;
        } else {
            continue;
        }
        v.m = std::to_string(access_mask_of(row.type));
        // Any kind other than "property" and "construct" is handled as a method.
        if (row.kind == "property")
            emit_property(g, v);
        else if (row.kind == "construct")
            emit_constructor(g, v);
        else
            emit_method(g, v);
    }
}

} // namespace ZOQ::Compiler
