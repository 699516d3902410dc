/*
 * Resolves type names as seen from a namespace scope and reports types that a script may not
 * spell. Lookup walks from the scope outwards to the global namespace, then falls back to a sole
 * record with the same last component. lookup_scoped_name takes shortcuts for zero or one
 * candidate and remembers the answer for the rest, so the shortcuts have to agree with the full
 * search. resolve_data_type_identifier applies the lookups and predicates to a type and recurses
 * into its element and template subtypes. The current model and scope come from the analysis
 * state, which must be set up before types are resolved from text.
 */
#include "semantic/scoped_lookup.h"

#include <string_view>
#include <unordered_set>

#include "registry/module_namespaces.h"
#include "semantic/analysis_context.h"
#include "semantic/analysis_state.h"
#include "semantic/compilation_model.h"
#include "semantic/type_predicates.h"

namespace ZOQ::Compiler {
namespace {

// The enclosing namespace of a scope; the global one ("") for a single component.
std::string shortened_scope(const std::string& scope) {
    const size_t cut = scope.rfind("::");
    return cut == std::string::npos ? std::string() : scope.substr(0, cut);
}

bool reachable_as_declared(const CompilationModel& model, const std::string& name, const std::string& scope) {
    return !declared_type_name(model, name, scope).empty();
}

// A script spelling whose last type suffix is "@@" ("C@@", "C@ @&in").
bool is_handle_of_handle(const std::string& text) {
    // `C@ @&in` is cut at the `&` to `C@ @`, and without spaces becomes `C@@`. Only the end
    // counts, so handles inside a template's brackets do not match here.
    std::string bare;
    for (char c : text.substr(0, text.find('&')))
        if (c != ' ') bare += c;
    return bare.ends_with("@@");
}

} // namespace

std::string join_scoped_name(const std::string& scope, const std::string& name) {
    return scope.empty() ? name : scope + "::" + name;
}

std::string unqualified_name(const std::string& name) {
    const size_t cut = name.rfind("::");
    return cut == std::string::npos ? name : name.substr(cut + 2);
}

namespace {

// From scope `a::b`, the name `C` is tried as `a::b::C`, `a::C` and `C`, and the first hit wins,
// so inner declarations hide outer ones. Only when all fail are records from unrelated namespaces
// considered.
size_t find_scoped_name(const CompilationModel& model, const std::string& name, const std::string& scope) {
    for (std::string s = scope;; s = shortened_scope(s)) {
        const PositionList& found = classes_named(model, join_scoped_name(s, name));
        if (!found.empty()) return found.front();
        if (s.empty()) break;
    }
    size_t only = ScopedLookup::no_record;
    for (size_t position : classes_with_last_component(model, name)) {
        const ClassInfo& record = model.classes[position];
        // An engine type that lives in a namespace must be named with it, so it neither answers
        // nor makes the name ambiguous.
        if (record.is_api && unqualify_api_name(record.name) != record.name) continue;
        // A second match makes the name ambiguous, which counts as not found.
        if (only != ScopedLookup::no_record) return ScopedLookup::no_record;
        only = position;
    }
    return only;
}

// True when `prefix` is `scope` or one of its enclosing namespaces ("" the global one).
bool encloses(std::string_view prefix, std::string_view scope) {
    // Compares whole components: `a` encloses `a::b` but not `ab`. An empty prefix is reached when
    // no separator is left, and matches.
    while (true) {
        if (scope == prefix) return true;
        const size_t cut = scope.rfind("::");
        if (cut == std::string_view::npos) return prefix.empty();
        scope = scope.substr(0, cut);
    }
}

// What find_scoped_name gives when `record` is the only one whose last
// component is that of `name`: the record when some scope of the walk names
// it, else when the name is unqualified and the record is not an engine type
// moved into a namespace.
size_t lone_candidate(const CompilationModel& model, size_t position, const std::string& name,
                      const std::string& scope) {
    const std::string& found = model.classes[position].name;
    if (found == name) return position;
    // For the record `a::b::C`, name `b::C` and scope `a::x`, the text before `::b::C` is `a`,
    // which encloses the scope, so the record answers. The length test comes first because it
    // keeps the subtractions from wrapping around.
    if (found.size() > name.size() + 2 && found.ends_with(name) &&
        std::string_view(found).substr(found.size() - name.size() - 2, 2) == "::" &&
        encloses(std::string_view(found).substr(0, found.size() - name.size() - 2), scope))
        return position;
    // The last-component fallback serves unqualified names only, as in the full search.
    if (name.find("::") != std::string::npos) return ScopedLookup::no_record;
    const ClassInfo& record = model.classes[position];
    return record.is_api && unqualify_api_name(record.name) != record.name ? ScopedLookup::no_record : position;
}

// Returns a view into the argument, which must therefore outlive it; a temporary string would
// leave it dangling.
std::string_view last_component(const std::string& name) {
    const size_t cut = name.rfind("::");
    return cut == std::string::npos ? std::string_view(name) : std::string_view(name).substr(cut + 2);
}

} // namespace

// Yields the full name under which the type is declared, or an empty string. A leading `::` skips
// the walk and tests the global spelling alone. The empty scope is tried before giving up, and
// shortening always reaches it, so the loop ends.
std::string declared_type_name(const CompilationModel& model, const std::string& name, std::string scope) {
    if (name.starts_with("::")) return model.declared_type_names.count(name.substr(2)) ? name.substr(2) : std::string();
    while (true) {
        std::string qualified = join_scoped_name(scope, name);
        if (model.declared_type_names.count(qualified)) return qualified;
        if (scope.empty()) return {};
        scope = shortened_scope(scope);
    }
}

// When a namespaced type shares the name of a global one, `C` becomes `::C`, so that a later
// lookup from inside that namespace starts at the global scope.
std::string scope_independent_name(const CompilationModel& model, const std::string& qualified) {
    const bool shadowed = qualified.find(':') == std::string::npos && model.namespaced_type_names.count(qualified);
    return shadowed ? "::" + qualified : qualified;
}

// Returns null for an empty, unknown or ambiguous name. The result points into model.classes and
// lasts no longer than the element there.
const ClassInfo* lookup_scoped_name(const CompilationModel& model, const std::string& name, const std::string& scope) {
    if (name.empty()) return nullptr;
    if (name.starts_with("::")) return lookup_scoped_name(model, name.substr(2), std::string());
    // Only records of the name's last component can answer: none or one
    // need no remembered lookup.
    const PositionList& candidates = classes_with_last_component(model, last_component(name));
    if (candidates.empty()) return nullptr;
    if (candidates.size() == 1) {
        const size_t position = lone_candidate(model, candidates.front(), name, scope);
        return position == ScopedLookup::no_record ? nullptr : &model.classes[position];
    }
    ScopedLookup& lookup = remembered_lookup(model, scope, name, candidates);
    // A zero count marks an entry not yet filled. Filling stores the number of classes, which is
    // at least two here, so the search is not repeated even when its answer was no_record.
    if (lookup.classes_seen == 0) lookup = {find_scoped_name(model, name, scope), model.classes.size()};
    return lookup.position == ScopedLookup::no_record ? nullptr : &model.classes[lookup.position];
}

SemanticType qualify_class_funcdefs(SemanticType type, const std::string& class_name, const CompilationModel& model) {
    // The class name serves as the scope. For class `n::A`, the type `CB` may find `n::A::CB` and
    // is renamed to that. A funcdef found in an enclosing namespace fails the name comparison
    // below and leaves the type unchanged.
    const ClassInfo* found = lookup_scoped_name(model, type.name, class_name);
    // Only a class's funcdefs have C++ names of their own.
    if (found && found->is_funcdef && !found->cpp_name.empty() &&
        found->name == join_scoped_name(class_name, unqualified_name(found->name)))
        type.name = found->name;
    // The element is held by shared pointer, so a new one is made; changing it in place would
    // alter other copies of the type.
    if (type.element)
        type.element = std::make_shared<SemanticType>(qualify_class_funcdefs(*type.element, class_name, model));
    return type;
}

SemanticType funcdef_return_type(const ClassInfo& funcdef) {
    // The return type is written where the funcdef is declared, so it resolves from there and not
    // from the caller's scope. The string is declared before the state that points to it and so
    // outlives it.
    const std::string scope = shortened_scope(funcdef.name);
    const AnalysisStateScope declared(current_model(), &scope);
    return resolve_type_text(funcdef.return_type_text.empty() ? "void" : funcdef.return_type_text);
}

bool is_extended_data_type(const CompilationModel& model, const std::string& scope, const std::string& name) {
    if (scope.empty() && (name == "array" || name == "grid" || name == "weakref" || name == "const_weakref"))
        return true;
    // A cheap exit before the joined key is built. The match after it is exact: enclosing
    // namespaces are not tried.
    if (classes_with_last_component(model, last_component(name)).empty()) return false;
    const std::string key = join_scoped_name(scope, name);
    for (size_t position : classes_named(model, key))
        if (model.classes[position].is_api) return true;
    return false;
}

bool is_primitive_type_name(const std::string& name) {
    // `string` is not in the set; callers that treat it like a primitive test for it separately.
    static const std::unordered_set<std::string> names = {
        "void",  "bool",   "int8",  "uint8",  "int16",  "uint16",  "int",  "uint",  "int32", "uint32",
        "int64", "uint64", "float", "double", "size_t", "uintptr", "char", "short", "long"};
    return names.count(name) > 0;
}

namespace {

// The first word of a template instance's name: empty for other names.
std::string template_word(const std::string& name) {
    // `array<int>` gives `array`, and a plain `C` gives an empty string.
    const size_t open = name.find('<');
    return open == std::string::npos ? std::string() : name.substr(0, open);
}

} // namespace

// The name of a template instance is taken as it stands when its template is known.
bool names_data_type(const CompilationModel& model, const SemanticType& type, const std::string& scope) {
    const std::string& name = type.name;
    static const std::unordered_set<std::string> templates = {"array",         "grid",  "weakref",
                                                              "const_weakref", "async", "memory_buffer"};
    const std::string word = template_word(name);
    // Only engine and plugin types are templates: a script class takes no subtypes.
    if (!word.empty()) {
        // The built-in templates need no record. The subtypes are not looked at here;
        // resolve_data_type_identifier visits them.
        const ClassInfo* record = templates.count(word) ? nullptr : lookup_scoped_name(model, word, scope);
        return templates.count(word) || (record && record->is_api);
    }
    // A type with an element passes at once, because the caller checks the element in its own
    // recursive call.
    if (type.element || name.empty() || is_primitive_type_name(name) || lookup_scoped_name(model, name, scope) ||
        reachable_as_declared(model, name, scope))
        return true;
    // A bare name that belongs to an engine type inside a namespace is refused. This has to come
    // before the type_names test, which might accept the bare spelling.
    if (qualify_api_name(name) != name) return false;
    static const std::unordered_set<std::string> placeholders = {"auto", "?", "function", "null"};
    return placeholders.count(name) || model.type_names.count(name);
}

bool read_only_template_subtype(const SemanticType& type) {
    std::string inner;
    // Arrays are left out because the caller tests the constness of their element itself.
    if (type.is_array) return false;
    if (strip_template_wrapper(type.name, "weakref", inner)) return inner.starts_with("const ");
    if (!strip_template_wrapper(type.name, "grid", inner)) return false;
    const SemanticType subtype = resolve_type_text(inner);
    // `grid<const int>` is read-only; a const handle as subtype is not, since the const test
    // excludes handles.
    return subtype.is_const && !subtype.is_handle && !subtype.is_array;
}

namespace {

// A weak reference refers to an object of a script class or an engine type: not to a handle, an
// array, a number, a string, an enum, an interface or a built-in container.
bool takes_weak_references(const SemanticType& subtype, const CompilationModel& model, const std::string& scope) {
    if (subtype.is_handle || subtype.is_array || is_primitive_type_name(subtype.name) || subtype.name == "string" ||
        is_builtin_object_name(subtype.name))
        return false;
    const ClassInfo* record = lookup_scoped_name(model, subtype.name, scope);
    // A name without a record passes; whether it names a type at all is decided when the caller
    // recurses into the subtype.
    return !record || record->is_api || (record->is_class && !record->is_interface);
}

} // namespace

// Reports problems and carries on, so one type can yield several messages. With read_only_checked
// set, the read-only subtype message is suppressed at all levels of nesting.
void resolve_data_type_identifier(const AnalysisContext& context, const SemanticType& type, CompilationModel& model,
                                  int32_t line, int32_t column, bool read_only_checked) {
    const std::string* scope_pointer = current_scope();
    const std::string scope = scope_pointer ? *scope_pointer : std::string();
    // A line of zero or less means the position is unknown: the context's current line and column
    // are used and the given column is ignored.
    const auto report = [&](std::string message) {
        report_error(model, context_file(context), line > 0 ? line : context.current_line,
                     line > 0 ? column : context.current_column, std::move(message));
    };
    constexpr const char* no_handle = "Object handle is not supported for this type";

    if (!names_data_type(model, type, scope))
        report("Identifier '" + (template_word(type.name).empty() ? type.name : template_word(type.name)) +
               "' is not a data type" +
               (scope.empty() ? " in global namespace" : " in namespace '" + scope + "' or parent"));
    if (type.is_handle && !type.is_array && (is_primitive_type_name(type.name) || type.name == "string"))
        report(no_handle);
    else if (is_handle_of_handle(type.text))
        report("Handle to handle is not allowed");
    if (type.is_array && type.element && type.element->reference != reference_none) report("Expected '>'");
    // At most one message comes from this chain. Handles and nested arrays skip it and are covered
    // by the recursion into the element.
    if (const SemanticType* element = type.is_array ? type.element.get() : nullptr;
        element && !element->is_handle && !element->is_array) {
        const ClassInfo* record = lookup_scoped_name(model, element->name, scope);
        if (element->name == "void")
            report("Attempting to instantiate invalid template type 'array<void>'");
        else if (record && record->is_funcdef)
            report("Data type can't be '" + unqualified_name(record->name) + "'");
        else if (element->is_const && !read_only_checked)
            report("Template subtype must not be read-only");
    }
    if (!read_only_checked && read_only_template_subtype(type)) report("Template subtype must not be read-only");
    for (const char* wrapper : {"weakref", "const_weakref"})
        if (std::string inner; !type.is_array && strip_template_wrapper(type.name, wrapper, inner) &&
                               !takes_weak_references(resolve_type_text(inner), model, scope))
            report("Attempting to instantiate invalid template type '" + type.name + "'");
    // Nested types report at the same position as the outer one, since no finer one is available.
    if (type.element) resolve_data_type_identifier(context, *type.element, model, line, column, read_only_checked);
    // These wrappers keep their subtype only as text within the name, so it is stripped out and
    // resolved anew. For `grid<weakref<int>>` this level finds nothing wrong, and the recursive
    // call on `weakref<int>` reports the invalid template type.
    for (const char* wrapper : {"grid", "weakref", "const_weakref"})
        if (std::string inner; !type.is_array && strip_template_wrapper(type.name, wrapper, inner)) {
            const SemanticType subtype = resolve_type_text(inner);
            if (subtype.reference != reference_none) report("Expected '>'");
            if (!subtype.is_handle && !subtype.is_array && subtype.name == "void")
                report("Attempting to instantiate invalid template type '" + type.name + "'");
            resolve_data_type_identifier(context, subtype, model, line, column, read_only_checked);
        }
    if (type.is_handle && !type.is_array) {
        const ClassInfo* found = lookup_scoped_name(model, type.name, std::string());
        if (found && (found->is_value_type || (found->is_enum && !found->is_api))) report(no_handle);
    }
    // Applies when only the flag tells of a handle element; if the element object exists, the
    // recursion has already reported it.
    if (!type.element && type.element_is_handle && is_primitive_type_name(type.name)) report(no_handle);
}

} // namespace ZOQ::Compiler
