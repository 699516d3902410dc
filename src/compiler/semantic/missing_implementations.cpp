/*
 * Checks script classes against the classes and interfaces they derive from, and applies the
 * warning setting to the finished diagnostics. The statement walk finds each class's record,
 * flattens its hierarchy into classes and interfaces, and then checks field names, return types of
 * overrides and interface methods in that order. All of it reads the functions in the model by
 * owner, so class and function records must be there before the check runs. Findings are added to
 * the model's diagnostics.
 */
#include "semantic/missing_implementations.h"

#include <algorithm>
#include <unordered_set>

#include "frontend/ast.h"
#include "registry/compiler_options.h"
#include "semantic/analysis_context.h"
#include "semantic/compilation_model.h"
#include "semantic/conversion_operators.h"
#include "semantic/scoped_lookup.h"
#include "semantic/script_type_name.h"

namespace ZOQ::Compiler {
namespace {

// Everything before the last "::": "a::b::C" gives "a::b", and a global name gives an empty
// string.
std::string namespace_part(const std::string& name) {
    const size_t cut = name.rfind("::");
    return cut == std::string::npos ? std::string() : name.substr(0, cut);
}

// Leaves is_const out, so "const int" and "int" count as the same parameter type. Element types
// are compared recursively, which means the constness of an element is ignored too.
bool same_parameter_type(const SemanticType& a, const SemanticType& b) {
    if (a.name != b.name || a.is_handle != b.is_handle || a.is_array != b.is_array ||
        a.element_is_handle != b.element_is_handle || a.reference != b.reference)
        return false;
    // With an element missing on either side, the types match only if both lack one.
    if (!a.element || !b.element) return !a.element && !b.element;
    return same_parameter_type(*a.element, *b.element);
}

// Return types are compared with their constness: C++ overrides need the same type.
bool same_return_type(const SemanticType& a, const SemanticType& b) {
    return a.is_const == b.is_const && same_parameter_type(a, b);
}

// A class and all it derives from, flattened. The class itself comes first, in classes or
// interfaces according to its own kind.
struct Hierarchy {
    std::vector<const ClassInfo*> classes;
    std::vector<const ClassInfo*> interfaces;
    // Set when the hierarchy holds a mixin or engine class or a base that can't be found. The
    // checks that need to know all the methods are then left out.
    bool skip = false;
};

// Walks the bases with an explicit stack, so the last base written is visited first.
Hierarchy walk_hierarchy(const ClassInfo& start, const CompilationModel& model) {
    Hierarchy hierarchy;
    std::unordered_set<const ClassInfo*> visited;
    std::vector<const ClassInfo*> pending{&start};
    while (!pending.empty()) {
        const ClassInfo* record = pending.back();
        pending.pop_back();
        // A record reached twice, through a shared base or a cycle of bases, is taken only once;
        // without this a cycle would not end.
        if (!visited.insert(record).second) continue;
        if (record->is_mixin || record->is_api) hierarchy.skip = true;
        (record->is_interface ? hierarchy.interfaces : hierarchy.classes).push_back(record);
        for (const std::string& base : record->bases) {
            // The base name is looked up from the namespace of the class that names it, not of the
            // class the walk began with: a base "Loop" written in "ns::Loop2" is searched from
            // "ns".
            const ClassInfo* found = lookup_scoped_name(model, base, namespace_part(record->name));
            if (found)
                pending.push_back(found);
            else
                hierarchy.skip = true;
        }
    }
    return hierarchy;
}

// Words a method for messages as "int I::f(float, int) const", with the owner's namespace dropped.
std::string method_text(const FunctionInfo& method, const ClassInfo& interface) {
    std::string text = script_type_name(method.return_type) + " " + unqualified_name(interface.name) +
                       "::" + unqualified_name(method.name) + "(";
    for (size_t i = 0; i < method.parameters.size(); ++i)
        text += (i ? ", " : "") + script_type_name(method.parameters[i].type);
    return text + ")" + (method.is_const ? " const" : "");
}

// Looks through the class itself and its base classes, so an inherited method can satisfy an
// interface. Methods of the interfaces themselves don't count.
bool implemented(const FunctionInfo& method, const Hierarchy& hierarchy, const CompilationModel& model) {
    for (const ClassInfo* owner : hierarchy.classes)
        for (size_t position : functions_owned_by(model, owner->name))
            if (implements_method(method, hierarchy.classes, model.functions[position])) return true;
    return false;
}

// A method that replaces a base class's method returns what that one returns.
void check_override_returns(AnalysisContext& context, const ClassDeclStmt& node, const ClassInfo& record,
                            const Hierarchy& hierarchy, SourcePosition at, CompilationModel& model) {
    // Only methods that the class declares itself are compared; those of a base are compared when
    // that base is checked as a class of its own.
    for (size_t position : functions_owned_by(model, record.name)) {
        const FunctionInfo& method = model.functions[position];
        // A conversion to another type is another method.
        if (method.is_constructor || method.is_destructor ||
            (method.parameters.empty() && is_conversion_operator_name(unqualified_name(method.name))))
            continue;
        for (const ClassInfo* base : hierarchy.classes) {
            // The class is part of its own hierarchy, and comparing it with itself would say
            // nothing about a base.
            if (base == &record) continue;
            for (size_t replaced : functions_owned_by(model, base->name)) {
                const FunctionInfo& original = model.functions[replaced];
                // A different signature replaces nothing, and an equal return type is what is
                // wanted. Constness counts in the return type: "const A@" against "A@" can be a
                // mismatch although the same two would match as parameters.
                if (!same_signature(method, original) || same_return_type(method.return_type, original.return_type))
                    continue;
                report_error(model, node.file.empty() ? context.file_name : node.file, at.line, at.column,
                             "The method in the derived class must have the same return type as in the base class: '" +
                                 method_text(original, *base) + "'");
                // One report per class is enough, so further mismatches in the same class stay
                // unreported until this one is gone.
                return;
            }
        }
    }
}

// What a base class (not a mixin) declares under the name, as the conflict message words it.
std::string base_member_conflict(const std::string& name, const ClassInfo& record, const Hierarchy& hierarchy,
                                 const CompilationModel& model) {
    // Interfaces are kept in another list and are not examined here. Within one class fields are
    // tested before methods, so a name that is both is worded as a property.
    for (const ClassInfo* base : hierarchy.classes) {
        if (base == &record || base->is_mixin) continue;
        if (std::any_of(base->fields.begin(), base->fields.end(),
                        [&](const FieldInfo& field) { return field.name == name; }))
            return "is an object property";
        for (size_t position : functions_owned_by(model, base->name))
            if (unqualified_name(model.functions[position].name) == name) return "is a class method";
    }
    // Empty means no conflict; the caller tests for this.
    return {};
}

// A field takes no name of a base class's field or method, wherever the base is declared.
void check_field_names(AnalysisContext& context, const ClassDeclStmt& node, const ClassInfo& record,
                       const Hierarchy& hierarchy, CompilationModel& model) {
    // Reports at the field's name if its position is known, that is, if its line isn't 0, and
    // otherwise at the start of the declaration.
    auto check = [&](const VarDeclStmt& field) {
        const std::string conflict = base_member_conflict(field.name, record, hierarchy, model);
        if (conflict.empty()) return;
        const bool named = field.name_position.line != 0;
        const SourcePosition at = named ? field.name_position : SourcePosition{field.line, field.column};
        report_error(model, node.file.empty() ? context.file_name : node.file, at.line, at.column,
                     "Name conflict. '" + field.name + "' " + conflict + ".");
    };
    // Fields come as single declarations or as groups such as "int a, b;", and each declaration of
    // a group is checked by itself.
    for (const auto& member : node.members) {
        if (const auto* field = node_cast<const VarDeclStmt>(member.get())) check(*field);
        if (const auto* group = node_cast<const VarDeclGroupStmt>(member.get()))
            for (const auto& declaration : group->declarations) check(*declaration);
    }
}

void check_class(AnalysisContext& context, const ClassDeclStmt& node, const ClassInfo& record,
                 CompilationModel& model) {
    const Hierarchy hierarchy = walk_hierarchy(record, model);
    // Runs before the skip test, because a conflict with a base that was found holds whatever the
    // rest of the hierarchy contains.
    check_field_names(context, node, record, hierarchy, model);
    // An unknown base might supply the method, so a missing implementation can't be claimed here.
    if (hierarchy.skip) return;
    const bool named = node.name_position.line != 0;
    const SourcePosition at = named ? node.name_position : SourcePosition{node.line, node.column};
    check_override_returns(context, node, record, hierarchy, at, model);
    for (const ClassInfo* interface : hierarchy.interfaces) {
        for (size_t position : functions_owned_by(model, interface->name)) {
            const FunctionInfo& method = model.functions[position];
            // Constructors and destructors are no part of what an interface asks for.
            if (method.is_constructor || method.is_destructor || implemented(method, hierarchy, model)) continue;
            report_error(model, node.file.empty() ? context.file_name : node.file, at.line, at.column,
                         "Missing implementation of '" + method_text(method, *interface) + "'");
        }
    }
}

// An error without a place in the source: line and column keep their defaults.
Diagnostic unsectioned_error(std::string file, std::string message) {
    Diagnostic diagnostic;
    diagnostic.severity = Diagnostic::error;
    diagnostic.file = std::move(file);
    diagnostic.message = std::move(message);
    return diagnostic;
}

} // namespace

// Scope is the qualified name of the namespace that holds the statements, empty at the top. For a
// namespace "b" inside "a", the members are visited with "a::b".
void check_missing_implementations(AnalysisContext& context, const StatementList& statements, const std::string& scope,
                                   CompilationModel& model) {
    for (const auto& statement : statements) {
        if (const auto* space = node_cast<const NamespaceDeclStmt>(statement.get())) {
            check_missing_implementations(context, space->members, join_scoped_name(scope, space->name), model);
            continue;
        }
        const auto* node = node_cast<const ClassDeclStmt>(statement.get());
        // Interfaces and mixins have nothing to implement on their own account; they matter as
        // bases of the classes checked here.
        if (!node || node->is_interface || node->is_value_or_interface || node->is_mixin || node->internal ||
            node->duplicate_shared_interface)
            continue;
        const ClassInfo* record = lookup_scoped_name(model, join_scoped_name(scope, node->name), scope);
        if (record && !record->is_api && record->is_class) check_class(context, *node, *record, model);
    }
}

// Only the last name component is compared, so "Base::m" and "Derived::m" can match. The return
// type is left to the callers, which need a match without it to report a differing one.
bool same_signature(const FunctionInfo& a, const FunctionInfo& b) {
    if (unqualified_name(a.name) != unqualified_name(b.name) || a.parameters.size() != b.parameters.size() ||
        a.is_const != b.is_const)
        return false;
    for (size_t i = 0; i < a.parameters.size(); ++i)
        if (!same_parameter_type(a.parameters[i].type, b.parameters[i].type)) return false;
    return true;
}

// Classes must hold the candidate's owner under exactly the name stored in the candidate.
bool implements_method(const FunctionInfo& wanted, const std::vector<const ClassInfo*>& classes,
                       const FunctionInfo& candidate) {
    if (!same_signature(candidate, wanted) || !same_return_type(candidate.return_type, wanted.return_type))
        return false;
    return std::any_of(classes.begin(), classes.end(),
                       [&](const ClassInfo* record) { return record->name == candidate.owner; });
}

void apply_warning_policy(AnalysisContext& context, CompilationModel& model) {
    // Empty warnings go first, so that they can't fail the build below. With one empty and one
    // worded warning in mode 2, one warning stays and two errors are appended.
    std::erase_if(model.diagnostics,
                  [](const Diagnostic& d) { return d.severity == Diagnostic::warning && d.message.empty(); });
    context.warning_positions.clear();
    context.unread_properties.clear();
    const bool warned = std::any_of(model.diagnostics.begin(), model.diagnostics.end(),
                                    [](const Diagnostic& d) { return d.severity == Diagnostic::warning; });
    // Any other setting, or a build without warnings, leaves the diagnostics as they now are.
    if (compiler_options().compiler_warnings != 2 || !warned) return;
    model.diagnostics.push_back(unsectioned_error("", "Warnings are treated as errors by the application"));
    model.diagnostics.push_back(unsectioned_error(context.file_name, "Script failed to build"));
}

} // namespace ZOQ::Compiler
