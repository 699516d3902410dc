/*
 * Resolves a type text from the outside in: the blanks are made uniform, a leading const and a
 * trailing reference are taken off, then one wrapper or suffix is removed and the rest goes
 * through the same function again. Helpers fold the inner result into the outer type. At the
 * innermost name the current model and scope, if an analysis is running, decide the qualified name
 * and whether the type is a handle by itself.
 */
#include "semantic/semantic_type.h"

#include <string_view>

#include "frontend/preprocess_text.h"
#include "registry/module_namespaces.h"
#include "semantic/analysis_state.h"
#include "semantic/compilation_model.h"
#include "semantic/scoped_lookup.h"

namespace ZOQ::Compiler {
namespace {

// Runs of white space become one blank, and none is kept next to the
// punctuation of type texts.
std::string normalise_blanks(const std::string& text) {
    // With these sets "const  Foo @ & in" becomes "const Foo@&in", so the prefix and suffix tests
    // need to know just one spelling.
    constexpr std::string_view no_blank_before = "&,<>@";
    constexpr std::string_view no_blank_after = "&<@";
    std::string out;
    bool pending = false;
    for (char c : text) {
        if (is_space(c)) {
            // Leading white space is dropped here, which also means `out` is not empty when its
            // last character is read below; trailing white space stays pending and is never
            // written.
            pending = !out.empty();
            continue;
        }
        if (pending && no_blank_before.find(c) == std::string_view::npos &&
            no_blank_after.find(out.back()) == std::string_view::npos)
            out += ' ';
        pending = false;
        out += c;
    }
    return out;
}

int32_t take_reference_suffix(std::string& w) {
    // No suffix is the end of another, so at most one matches; a bare "&" counts as "&inout".
    // Without a match `w` stays as it is.
    static constexpr std::pair<std::string_view, int32_t> suffixes[] = {
        {"&inout", reference_inout}, {"&out", reference_out}, {"&in", reference_in}, {"&", reference_inout}};
    for (const auto& [suffix, mode] : suffixes) {
        if (w.ends_with(suffix)) {
            w = trim_spaces(std::string_view(w).substr(0, w.size() - suffix.size()));
            return mode;
        }
    }
    return reference_none;
}

// The inner const moves outwards, so "zoq_handle<const Foo>" equals "const Foo@". For a handle to
// an array both `is_handle` and `is_array` are set and the element is shared with `inner`. The
// caller chooses the element flag because the two handle spellings derive it differently.
void make_handle_of(SemanticType& type, const SemanticType& inner, bool element_flag) {
    type.is_handle = true;
    type.is_array = inner.is_array;
    type.element = inner.element;
    type.element_is_handle = element_flag;
    type.name = inner.name;
    type.is_const = type.is_const || inner.is_const;
}

void make_array_of(SemanticType& type, const SemanticType& inner) {
    type.is_array = true;
    // The element keeps its own flags and reference mode, while the outer `is_handle` is not
    // touched: "Foo@[]" is an array with a handle element, not a handle.
    type.element = std::make_shared<SemanticType>(inner);
    type.element_is_handle = inner.is_handle;
    type.name = inner.name;
    type.is_const = type.is_const || inner.is_const;
}

void resolve_plain_name(SemanticType& type, const std::string& w) {
    std::string base = trim_spaces(w);
    const bool from_global = base.starts_with("::");
    if (from_global) base.erase(0, 2);
    // Done before the lookups, so these spellings are unified even when no analysis is running.
    if (base == "int32" || base == "signed")
        base = "int";
    else if (base == "uint32" || base == "unsigned")
        base = "uint";
    else if (base == "dictionaryValue") // the value type of dictionary, by the language's name
        base = "var";
    type.name = base;

    const CompilationModel* model = current_model();
    if (!model) return;
    const std::string* scope = current_scope();
    // A leading "::" starts the search at the global scope, whatever the current one is.
    const std::string origin = scope && !from_global ? *scope : std::string();
    // A type the script declares is named so also before its record exists (a field of its own class).
    const std::string declared = declared_type_name(*model, base, origin);
    if (!declared.empty() || from_global)
        type.name = scope_independent_name(*model, declared.empty() ? base : declared);
    // A declared name is already qualified and is looked up from the global scope. From "a::b",
    // the name a::T would first be tried as a::b::a::T and could hit another type.
    const ClassInfo* found = lookup_scoped_name(*model, type.name, declared.empty() ? origin : std::string());
    if (!found) return;
    if (found->implicit_handle) type.is_handle = true;
    // An engine type whose name has no API namespace to remove stays as written; other records
    // found by lookup give their qualified name.
    if (declared.empty() && (!found->is_api || unqualify_api_name(found->name) != found->name))
        type.name = scope_independent_name(*model, found->name);
}

} // namespace

bool is_weak_reference_value(const SemanticType& type) {
    std::string inner;
    return !type.is_array && !type.is_handle &&
           (strip_template_wrapper(type.name, "weakref", inner) ||
            strip_template_wrapper(type.name, "const_weakref", inner));
}

namespace {

// A weak reference is a handle by itself: its handle is the weak reference (`held`) as `type` has it.
bool takes_weak_value(SemanticType& type, const SemanticType& held) {
    // On false `type` is unchanged and the caller builds an ordinary handle.
    if (!is_weak_reference_value(held)) return false;
    // `is_handle` stays false, so "weakref<Foo>@" resolves to the same value type as
    // "weakref<Foo>".
    type.name = held.name;
    type.is_const = type.is_const || held.is_const;
    return true;
}

} // namespace

bool strip_template_wrapper(const std::string& text, const std::string& wrapper, std::string& inner) {
    const size_t opening = wrapper.size() + 1;
    // The length test comes first, so the index behind the wrapper's name is valid. An empty pair
    // of brackets passes and gives an empty `inner`.
    if (text.size() <= opening || !text.starts_with(wrapper) || text[wrapper.size()] != '<' || text.back() != '>')
        return false;
    const std::string_view body = std::string_view(text).substr(opening, text.size() - opening - 1);
    int depth = 0;
    for (char c : body) {
        if (c == '<')
            ++depth;
        else if (c == '>' && depth-- == 0)
            return false;
    }
    if (depth != 0) return false;
    inner = std::string(body);
    return true;
}

SemanticType resolve_type_text(const std::string& text) {
    SemanticType type;
    type.text = trim_spaces(text);
    std::string w = normalise_blanks(type.text);
    if (w.size() >= 6 && w.starts_with("const ")) {
        type.is_const = true;
        w = trim_spaces(std::string_view(w).substr(6));
    }
    // Has to come before the wrapper test, which wants ">" as the last character:
    // "zoq_handle<Foo>&in" would not match with its suffix still on.
    type.reference = take_reference_suffix(w);

    std::string inner;
    if (strip_template_wrapper(w, "zoq_handle", inner)) {
        const SemanticType s = resolve_type_text(inner);
        // For an array the flag of its elements is passed on; otherwise it records that the inner
        // type is itself a handle.
        if (!takes_weak_value(type, s)) make_handle_of(type, s, s.is_array ? s.element_is_handle : s.is_handle);
    } else if (strip_template_wrapper(w, "zoq_array", inner) || strip_template_wrapper(w, "array", inner)) {
        make_array_of(type, resolve_type_text(inner));
    } else if (w.ends_with("@+") || w.ends_with("@")) {
        // The last suffix is the outermost layer: "Foo[]@" is a handle to an array and "Foo@[]" an
        // array of handles. "@+" is cut as one suffix of two characters.
        const SemanticType s = resolve_type_text(w.substr(0, w.size() - (w.ends_with("@+") ? 2 : 1)));
        if (!takes_weak_value(type, s)) make_handle_of(type, s, s.element_is_handle);
    } else if (w.ends_with("[]")) {
        make_array_of(type, resolve_type_text(w.substr(0, w.size() - 2)));
    } else {
        resolve_plain_name(type, w);
    }
    return type;
}

} // namespace ZOQ::Compiler
