/*
 * Spells semantic types as text, in C++ form and in script form, and offers small helpers on type
 * texts and syntax nodes. The C++ spelling is recursive: cpp_type_spelling calls itself for an
 * array's element and template_instance_cpp_text for a template, which calls back for each
 * argument. Names are looked up from the given scope, so that scope must be the one the type was
 * written in. The C++ text grows from the inside out: name, inner const, handle, outer const,
 * reference.
 */
#include "semantic/type_text_utilities.h"

#include <cctype>

#include "frontend/ast.h"
#include "frontend/cpp_identifier.h"
#include "semantic/compilation_model.h"
#include "semantic/scoped_lookup.h"
#include "semantic/script_type_name.h"
#include "semantic/type_predicates.h"

namespace ZOQ::Compiler {

std::string global_cpp_name(const ClassInfo& record) {
    return "::" + (record.cpp_name.empty() ? to_cpp_identifier(record.name) : record.cpp_name);
}

namespace {

// The colon keeps "A::Foo" one name for the lookup.
bool is_name_character(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == ':'; }

// Whether a name in the text (template arguments at any depth) is of a type with a C++ name of its own.
bool names_renamed_type(std::string_view text, const CompilationModel& model, const std::string& scope) {
    for (size_t at = 0; at < text.size();) {
        if (!is_name_character(text[at])) {
            ++at;
            continue;
        }
        size_t end = at;
        while (end < text.size() && is_name_character(text[end])) ++end;
        const ClassInfo* record = lookup_scoped_name(model, std::string(text.substr(at, end - at)), scope);
        if (record && !record->cpp_name.empty()) return true;
        at = end;
    }
    return false;
}

} // namespace

// `renamed` is written only when the name is a template instance, so the caller must set it
// beforehand. Commas split at depth 0 only: "map<weakref<A>,int>" has the arguments "weakref<A>"
// and "int".
std::string template_instance_cpp_text(const std::string& name, const CompilationModel& model, const std::string& scope,
                                       bool* renamed) {
    const size_t opening = name.find('<');
    if (opening == std::string::npos || !name.ends_with(">")) return {};
    if (renamed) *renamed = names_renamed_type(std::string_view(name).substr(opening + 1), model, scope);
    std::string text = "::" + name.substr(0, opening) + "<";
    int depth = 0;
    size_t start = opening + 1;
    for (size_t at = start; at < name.size(); ++at) {
        const char c = name[at];
        if (c == '<') ++depth;
        // The last bracket is not counted, so depth is still 0 there and the final argument ends
        // at it.
        if (c == '>' && at + 1 != name.size()) --depth;
        if ((c != ',' || depth != 0) && at + 1 != name.size()) continue;
        const SemanticType argument = resolve_type_text(name.substr(start, at - start));
        text += (start == opening + 1 ? "" : ", ") + cpp_type_spelling(argument, model, scope);
        start = at + 1;
    }
    return text + ">";
}

// The record may be null. For a handle to an is_api type that is no array or built-in object the
// answer is false, and cpp_type_spelling then puts the const outside the handle.
bool points_at_const_object(const SemanticType& type, const ClassInfo* record) {
    if (!type.is_handle || !type.is_const) return false;
    return type.is_array || is_builtin_object_name(type.name) ||
           (record && !record->is_api && (record->is_class || record->interface_kind));
}

std::string cpp_type_spelling(const SemanticType& type, const CompilationModel& model, const std::string& scope) {
    const ClassInfo* record = lookup_scoped_name(model, type.name, scope);
    std::string text;
    if (type.is_array) {
        SemanticType element = type.element ? *type.element : element_type(type);
        // Without a stored element, const is taken as the array's own and is added further down.
        if (!type.element) element.is_const = false;
        // The C++ array holds no const elements: the const of a script handle stays inside it.
        std::string element_text = cpp_type_spelling(element, model, scope);
        // Only a leading const goes: "const int" becomes "int", while "zoq_handle<const ::Foo>"
        // stays whole.
        if (element_text.starts_with("const ")) element_text.erase(0, 6);
        text = "zoq_array<" + element_text + ">";
    } else if (type.name == "async") {
        // One C++ template serves both spellings: a plain async is the one
        // whose value type is left open.
        text = "async<void>";
    } else {
        bool renamed = false;
        const std::string instance =
            record ? std::string() : template_instance_cpp_text(type.name, model, scope, &renamed);
        // A name without a record is kept as written, unless one of its template arguments has a
        // C++ name of its own.
        text = record ? global_cpp_name(*record) : renamed ? instance : type.name;
    }
    const bool const_inside = points_at_const_object(type, record);
    // For a script class Foo, "const Foo@&in" grows from "::Foo" to "const ::Foo", then
    // "zoq_handle<const ::Foo>", and at last "const zoq_handle<const ::Foo>&".
    if (const_inside) text = "const " + text;
    if (type.is_handle || is_ref_type(type) || (record && record->implicit_handle)) text = "zoq_handle<" + text + ">";
    // An array of const elements is itself const only when written so.
    const bool element_const =
        type.is_array && type.element && type.element->is_const && !type.text.starts_with("const ");
    // A function handle of a const funcdef may still be rebound: a function has no const of its own.
    const bool funcdef_handle = type.is_handle && !type.is_array && record && record->is_funcdef;
    const bool is_const = type.is_const && !element_const && !funcdef_handle;
    // An input reference, also to a handle of a const object, binds any value of its type.
    if ((!const_inside && is_const) || type.reference == reference_in) text = "const " + text;
    if (type.reference != reference_none) text += "&";
    return text;
}

std::string script_type_declaration_text(const SemanticType& type) {
    static const char* const references[] = {"", "&in", "&out", "&inout"};
    std::string text = type.is_const ? "const " : "";
    if (type.is_array) {
        SemanticType element = element_type(type);
        // The reference mode belongs to the whole type; left on the element, it would be written
        // before the "[]".
        element.reference = reference_none;
        text += script_type_declaration_text(element) + "[]";
    } else {
        text += type.name;
    }
    if (type.is_handle) text += "@";
    // The mode itself is the index, so the table must keep the order of the enum; the range test
    // keeps other values out.
    if (type.reference >= reference_in && type.reference <= reference_inout) text += references[type.reference];
    return text;
}

// Const and reference mode do not matter here: "const string&in" counts too.
bool is_string_or_primitive_type(const SemanticType& type) {
    return !type.is_handle && !type.is_array && (type.name == "string" || is_primitive_type_name(type.name));
}

// Names must be reduced beforehand: one not listed, "int32" included, gets 1.
int32_t primitive_type_size(const std::string& name) {
    if (name == "double" || name == "int64" || name == "uint64") return 8;
    if (name == "float" || name == "int" || name == "uint") return 4;
    if (name == "int16" || name == "uint16") return 2;
    return 1;
}

std::unique_ptr<IdentifierExpr> make_identifier_expr(const std::string& name) {
    auto node = std::make_unique<IdentifierExpr>();
    node->name = name;
    return node;
}

std::unique_ptr<MemberAccessExpr> make_member_access_expr(std::unique_ptr<Expr> object, const std::string& member) {
    auto node = std::make_unique<MemberAccessExpr>();
    node->object = std::move(object);
    node->member = member;
    return node;
}

// Only a whole word counts: in "array<autocar, auto>" the match at 6 is passed over because "c"
// follows it, and 15 is returned. The search starts at the "<", so at - 1 cannot wrap below 0.
size_t auto_subtype_position(const std::string& text) {
    const auto word = [&](size_t i) {
        return i < text.size() && (std::isalnum(static_cast<unsigned char>(text[i])) || text[i] == '_');
    };
    const size_t open = text.find('<');
    if (open == std::string::npos) return open;
    for (size_t at = text.find("auto", open); at != std::string::npos; at = text.find("auto", at + 4))
        if (!word(at - 1) && !word(at + 4)) return at;
    return std::string::npos;
}

} // namespace ZOQ::Compiler
