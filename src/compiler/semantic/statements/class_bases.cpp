/*
 * Checks what a script class inherits and works out how its C++ class lists its bases.
 * check_final_inheritance reports refused bases and overrides to the model.
 * mark_interfaces_met_twice counts base paths over the records and fills virtual_bases, which
 * prepare_class_bases reads when it writes names and method lists into the declaration, so the
 * marking has to come first. Bases are stored as names and resolved again at each step, and the
 * walks over them are guarded against inheritance that runs in a circle.
 */
#include "semantic/statements/class_bases.h"

#include <algorithm>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "frontend/ast.h"
#include "semantic/analysis_context.h"
#include "semantic/call_utilities.h"
#include "semantic/compilation_model.h"
#include "semantic/conversion_cost.h"
#include "semantic/conversion_operators.h"
#include "semantic/missing_implementations.h"
#include "semantic/model_index.h"
#include "semantic/scoped_lookup.h"
#include "semantic/script_type_name.h"
#include "semantic/shared_code.h"
#include "semantic/type_predicates.h"
#include "semantic/type_text_utilities.h"

namespace ZOQ::Compiler {
namespace {

// The methods of the base chain, by name below their class.
std::set<std::string> inherited_method_names(const CompilationModel& model, const ClassInfo* base,
                                             const std::string& scope) {
    std::set<std::string> names;
    std::unordered_set<const ClassInfo*> visited;
    // Inserting a class that was seen before fails, which ends the walk when classes inherit in a
    // circle.
    for (const ClassInfo* current = base; current && visited.insert(current).second;
         current = find_script_base_class(model, *current, scope)) {
        // For a base A the prefix is "A::", so "A::f" gives f. Constructors and destructors are
        // left out because a derived class does not redeclare them.
        const std::string prefix = current->name + "::";
        for (const FunctionInfo& function : model.functions)
            if (function.name.size() > prefix.size() && function.name.starts_with(prefix) && !function.is_constructor &&
                !function.is_destructor)
                names.insert(function.name.substr(prefix.size()));
    }
    return names;
}

// Types are compared by script_type_name, position by position. Parameter names, the return type
// and const on the method play no part.
bool same_parameters(const FunctionInfo& a, const FunctionInfo& b) {
    if (a.parameters.size() != b.parameters.size()) return false;
    for (size_t i = 0; i < a.parameters.size(); ++i)
        if (script_type_name(a.parameters[i].type) != script_type_name(b.parameters[i].type)) return false;
    return true;
}

// The final method of the base chain that `method` declares again, or null.
const FunctionInfo* overridden_final_method(const CompilationModel& model, const ClassInfo* base,
                                            const FunctionInfo& method, const std::string& scope) {
    // Each method name carries its own class, so only the last part can be compared. The nearest
    // base comes first, and the result points into model.functions, so it must not outlive a
    // change to that list.
    const std::string name = unqualified_name(method.name);
    std::unordered_set<const ClassInfo*> visited;
    for (const ClassInfo* current = base; current && visited.insert(current).second;
         current = find_script_base_class(model, *current, scope))
        for (const FunctionInfo& function : model.functions)
            if (function.is_final && function.owner == current->name && unqualified_name(function.name) == name &&
                same_parameters(function, method))
                return &function;
    return nullptr;
}

bool owns_method(const CompilationModel& model, const std::string& owner, const FunctionInfo& method) {
    for (size_t position : functions_owned_by(model, owner))
        if (same_signature(model.functions[position], method)) return true;
    return false;
}

// The methods of the class's own interfaces (and the interfaces they derive from) that the class
// leaves to its base chain: C++ wants an override of them in the class itself.
std::vector<const FuncDeclStmt*> interface_methods_from_base(const CompilationModel& model, const ClassInfo& record,
                                                             const ClassInfo* base, const std::string& scope) {
    std::vector<const FuncDeclStmt*> found;
    std::unordered_set<const ClassInfo*> visited;
    std::vector<const ClassInfo*> pending;
    for (const std::string& name : record.bases)
        if (const ClassInfo* interface = lookup_scoped_name(model, name, scope); interface && interface->is_interface)
            pending.push_back(interface);
    while (!pending.empty()) {
        const ClassInfo* interface = pending.back();
        pending.pop_back();
        // An interface reached over two paths is handled once, otherwise its methods would be
        // listed twice. Engine interfaces are skipped together with their own bases.
        if (!visited.insert(interface).second || interface->is_api) continue;
        for (size_t position : functions_owned_by(model, interface->name)) {
            const FunctionInfo& method = model.functions[position];
            // The result consists of declaration nodes, so a method without one cannot be listed.
            // One that the class declares itself needs nothing from the base chain.
            if (!method.declaration_node || owns_method(model, record.name, method)) continue;
            std::unordered_set<const ClassInfo*> chain;
            for (const ClassInfo* current = base; current && chain.insert(current).second;
                 current = find_script_base_class(model, *current, scope))
                if (owns_method(model, current->name, method)) {
                    found.push_back(method.declaration_node);
                    break;
                }
        }
        // The bases of an interface are looked up from its own namespace, not from that of the
        // class that implements it.
        for (const std::string& name : interface->bases)
            if (const ClassInfo* next = lookup_scoped_name(model, name, name_scope(interface->name)))
                pending.push_back(next);
    }
    return found;
}

// Bases that are no class, interface or mixin: an engine type that is not a registered class
// is final, any other name is no data type.
void check_base_names(const ClassDeclStmt& declaration, const ClassInfo& record, const std::string& scope,
                      const std::string& file, CompilationModel& model) {
    // Name and position share an index. A base without a position is passed over, because a
    // message would have no place to point to.
    for (size_t i = 0; i < record.bases.size() && i < declaration.base_positions.size(); ++i) {
        const std::string& name = record.bases[i];
        const ClassInfo* found = lookup_scoped_name(model, name, scope);
        if (found && !found->is_enum && !found->is_funcdef && !found->is_typedef) continue;
        std::string message;
        if (!found && model.type_names.count(name))
            message = "Can't inherit from class '" + name + "' marked as final";
        else
            message = "Identifier '" + name + "' is not a data type" +
                      (scope.empty() ? " in global namespace" : " in namespace '" + scope + "' or parent");
        report_error(model, file, declaration.base_positions[i].line, declaration.base_positions[i].column, message);
    }
}

// A class derives from one class at most, beside any number of interfaces.
void check_single_base_class(const ClassDeclStmt& declaration, const ClassInfo& record, const std::string& scope,
                             const std::string& file, CompilationModel& model) {
    bool seen = false;
    for (size_t i = 0; i < record.bases.size() && i < declaration.base_positions.size(); ++i) {
        const ClassInfo* found = lookup_scoped_name(model, record.bases[i], scope);
        // The exchange runs only for script classes that are no mixins, as the tests before it cut
        // the rest off. It gives false for the first class and true afterwards: with A, B and C as
        // classes, class D : A, B, C is reported at B and at C.
        if (!is_script_class(found) || found->is_mixin || !std::exchange(seen, true)) continue;
        report_error(model, file, declaration.base_positions[i].line, declaration.base_positions[i].column,
                     "Can't inherit from multiple classes");
    }
}

// A base of the class, at any depth, declares the method's signature (an engine base is taken to).
bool replaces_base_method(const CompilationModel& model, const ClassInfo& record, const FunctionInfo& method) {
    std::unordered_set<const ClassInfo*> visited;
    std::vector<const ClassInfo*> pending;
    // Each name is resolved in the scope of the record that lists it, so bases in other namespaces
    // are found at any depth.
    const auto add_bases = [&](const ClassInfo& of) {
        for (const std::string& name : of.bases)
            if (const ClassInfo* base = lookup_scoped_name(model, name, name_scope(of.name))) pending.push_back(base);
    };
    add_bases(record);
    while (!pending.empty()) {
        const ClassInfo* base = pending.back();
        pending.pop_back();
        if (!visited.insert(base).second) continue;
        // The methods of an engine base are not compared: one such base anywhere above the class
        // accepts the override.
        if (base->is_api || owns_method(model, base->name, method)) return true;
        add_bases(*base);
    }
    return false;
}

void check_overrides(const ClassDeclStmt& declaration, const ClassInfo& record, const std::string& file,
                     CompilationModel& model) {
    for (size_t position : functions_owned_by(model, record.name)) {
        const FunctionInfo& method = model.functions[position];
        if (method.is_override && !replaces_base_method(model, record, method))
            report_error(model, file, declaration.name_position.line, declaration.name_position.column,
                         "Method '" + function_signature_text(method.return_type, method.name, method.parameters) +
                             "' marked as override but does not replace any base class or interface method");
    }
}

// A shared class derives from and implements shared types only.
void check_shared_bases(const ClassDeclStmt& declaration, const ClassInfo& record, const std::string& scope,
                        const std::string& file, CompilationModel& model) {
    if (!record.is_shared) return;
    for (size_t i = 0; i < record.bases.size() && i < declaration.base_positions.size(); ++i) {
        const ClassInfo* base = non_shared_type(resolve_type_text(record.bases[i]), scope, model);
        // An enum is no base at all, which check_base_names has already reported by now.
        if (!base || base->is_enum) continue;
        const std::string name = unqualified_name(base->name);
        report_error(model, file, declaration.base_positions[i].line, declaration.base_positions[i].column,
                     base->is_interface ? "Shared type cannot implement non-shared interface '" + name + "'"
                                        : "Shared class cannot inherit from non-shared class '" + name + "'");
    }
}

} // namespace

void check_final_inheritance(const ClassDeclStmt& declaration, const ClassInfo& record, const std::string& scope,
                             const std::string& file, CompilationModel& model) {
    // These four checks run even without a base class, since they also concern interfaces and
    // unknown names. What follows compares against the base class alone.
    check_base_names(declaration, record, scope, file, model);
    check_single_base_class(declaration, record, scope, file, model);
    check_shared_bases(declaration, record, scope, file, model);
    check_overrides(declaration, record, file, model);
    const ClassInfo* base = find_script_base_class(model, record, scope);
    if (!base) return;
    // A final base is reported wherever the list names it, and the return keeps its final methods
    // from adding further errors for the same cause.
    if (base->is_final) {
        for (size_t i = 0; i < record.bases.size() && i < declaration.base_positions.size(); ++i)
            if (lookup_scoped_name(model, record.bases[i], scope) == base)
                report_error(model, file, declaration.base_positions[i].line, declaration.base_positions[i].column,
                             "Can't inherit from class '" + unqualified_name(base->name) + "' marked as final");
        return;
    }
    for (const FunctionInfo& method : model.functions) {
        if (method.owner != record.name || method.is_constructor || method.is_destructor) continue;
        if (const FunctionInfo* final_method = overridden_final_method(model, base, method, scope))
            report_error(
                model, file, declaration.name_position.line, declaration.name_position.column,
                "Method '" +
                    function_signature_text(final_method->return_type, final_method->name, final_method->parameters) +
                    "' declared as final and cannot be overridden");
    }
}

// The first base in written order that is found and is neither an engine type nor an interface
// wins, even if more classes follow; null means there is none. Walks along the base chain call
// this once per step.
const ClassInfo* find_script_base_class(const CompilationModel& model, const ClassInfo& record,
                                        const std::string& scope) {
    for (const std::string& base : record.bases) {
        const ClassInfo* found = lookup_scoped_name(model, base, scope);
        if (found && !found->is_api && !found->is_interface) return found;
    }
    return nullptr;
}

namespace {

// An interface that another listed base already implements: the C++ class takes it once, through
// that base.
bool reached_through_other_base(const CompilationModel& model, const ClassInfo& record, const ClassInfo& interface,
                                const std::string& scope) {
    // Only interfaces can be dropped this way. In class D : C, A with C : A, the interface A is
    // reached through C and so is not written for D.
    if (!interface.is_interface) return false;
    for (const std::string& name : record.bases) {
        const ClassInfo* other = lookup_scoped_name(model, name, scope);
        if (other && other != &interface && derives_from(model, interface.name, other->name)) return true;
    }
    return false;
}

bool script_class_or_interface(const ClassInfo& record) {
    return !record.is_api && (record.is_class || record.interface_kind || record.is_interface);
}

// The script classes and interfaces that the C++ class of `record` lists as its bases.
std::vector<const ClassInfo*> written_script_bases(const CompilationModel& model, const ClassInfo& record) {
    const std::string scope = name_scope(record.name);
    std::vector<const ClassInfo*> bases;
    for (const std::string& name : record.bases)
        if (const ClassInfo* base = lookup_scoped_name(model, name, scope);
            base && script_class_or_interface(*base) && !reached_through_other_base(model, record, *base, scope))
            bases.push_back(base);
    return bases;
}

// The interfaces below a class or interface, each with the number of its base paths that reach it
// (2 standing for more).
using InterfacePaths = std::unordered_map<const ClassInfo*, int>;

const InterfacePaths& interface_paths(const CompilationModel& model, const ClassInfo& record,
                                      std::unordered_map<const ClassInfo*, InterfacePaths>& known) {
    if (auto found = known.find(&record); found != known.end()) return found->second;
    known[&record]; // an inheritance cycle, refused elsewhere, ends here
    InterfacePaths paths;
    const auto add = [&](const ClassInfo* interface, int count) {
        // A new entry starts at 0. The sum stops at 2 because it only matters whether there is one
        // path or several, so the numbers cannot grow with the depth of the hierarchy.
        paths[interface] = std::min(2, paths[interface] + count);
    };
    // For class E : D, B with D : C, C : A and B : A, the base D brings A once and B brings it
    // once more, so A ends at 2 and B at 1.
    for (const ClassInfo* base : written_script_bases(model, record)) {
        if (base->is_interface) add(base, 1);
        for (const auto& [interface, count] : interface_paths(model, *base, known)) add(interface, count);
    }
    // The finished map replaces the empty placeholder. References to values of an unordered_map
    // stay valid when others are added, so the result can be used across further calls.
    return known[&record] = std::move(paths);
}

// Every class and interface at or below `record` that lists `interface` takes it as a virtual base.
void mark_virtual_below(const CompilationModel& model, const ClassInfo& record, const ClassInfo& interface,
                        std::unordered_map<const ClassInfo*, std::set<std::string>>& virtual_bases) {
    // The walk starts at the class where the paths meet and follows its bases only, so a class
    // elsewhere that lists the interface keeps it as a plain base.
    std::unordered_set<const ClassInfo*> visited;
    std::vector<const ClassInfo*> pending{&record};
    while (!pending.empty()) {
        const ClassInfo* current = pending.back();
        pending.pop_back();
        if (!visited.insert(current).second) continue;
        for (const ClassInfo* base : written_script_bases(model, *current)) {
            // Every mention on the way must be marked, because C++ gives each non-virtual one a
            // separate copy of the base.
            if (base == &interface) virtual_bases[current].insert(interface.name);
            pending.push_back(base);
        }
    }
}

} // namespace

void mark_interfaces_met_twice(CompilationModel& model) {
    std::unordered_map<const ClassInfo*, InterfacePaths> known;
    std::unordered_map<const ClassInfo*, std::set<std::string>> virtual_bases;
    // Both maps are keyed by the addresses of records, so model.classes must not grow or be
    // reordered before the second loop has read them.
    for (const ClassInfo& record : model.classes)
        if (script_class_or_interface(record))
            for (const auto& [interface, count] : interface_paths(model, record, known))
                if (count > 1) mark_virtual_below(model, record, *interface, virtual_bases);
    // The set is sorted by name, which gives virtual_bases the same order on each run. Records
    // without an entry keep what they had.
    for (ClassInfo& record : model.classes)
        if (auto found = virtual_bases.find(&record); found != virtual_bases.end())
            record.virtual_bases.assign(found->second.begin(), found->second.end());
}

// Finds a field that a method of the same name covers in a nearer class. With a field x in A and a
// method x in B : A, the walk from B sets hidden and returns A; a field met before any such method
// gives null. The depth limit also ends a circle of bases.
const ClassInfo* field_hidden_by_method(const CompilationModel& model, const ClassInfo& record,
                                        const std::string& name) {
    bool hidden = false;
    const ClassInfo* current = &record;
    for (int depth = 0; current && depth <= 32; ++depth) {
        if (std::any_of(current->fields.begin(), current->fields.end(),
                        [&](const FieldInfo& field) { return field.name == name; }))
            return hidden ? current : nullptr;
        // Set after the fields of this class were looked at, so a method does not hide a field of
        // its own class.
        hidden = hidden || owns_method_named(*current, model, name, "");
        current = find_script_base_class(model, *current, name_scope(current->name));
    }
    return nullptr;
}

void prepare_class_bases(ClassDeclStmt& declaration, const ClassInfo& record, const std::string& scope,
                         const CompilationModel& model) {
    if (const ClassInfo* base = find_script_base_class(model, record, scope)) {
        declaration.has_script_base = true;
        declaration.base_class_cpp_name = base->cpp_name.empty() ? global_cpp_name(*base) : base->cpp_name;
        const std::set<std::string> inherited = inherited_method_names(model, base, scope);
        const std::string short_name = unqualified_name(record.name);
        // As a set it holds f once for overloads such as f(int) and f(string), and hands the names
        // on in sorted order.
        std::set<std::string> own;
        for (const auto& member : declaration.members)
            if (const auto* function = node_cast<const FuncDeclStmt>(member.get());
                function && function->name != short_name && !function->is_destructor &&
                !function->name.starts_with("~"))
                own.insert(function->name);
        declaration.interface_methods_from_base = interface_methods_from_base(model, record, base, scope);
        declaration.redeclared_base_methods.clear();
        for (const std::string& name : own)
            if (inherited.count(name)) declaration.redeclared_base_methods.push_back(name);
        for (auto& member : declaration.members)
            if (auto* function = node_cast<FuncDeclStmt>(member.get());
                function && (function->is_constructor || function->is_destructor || function->name == "~" + short_name))
                function->analysis.write().base_class_cpp_name = declaration.base_class_cpp_name;
    }
    // Cleared first, so a second run for the same declaration does not append the bases again.
    declaration.base_cpp_names.clear();
    declaration.virtual_base_cpp_names.clear();
    for (size_t i = 0; i < declaration.base_types.size(); ++i) {
        const ClassInfo* base = i < record.bases.size() ? lookup_scoped_name(model, record.bases[i], scope) : nullptr;
        // Left out of both lists: for class D : C, A with C : A only ::C is written.
        if (base && !base->name.empty() && reached_through_other_base(model, record, *base, scope)) continue;
        declaration.base_cpp_names.push_back(base && !base->name.empty() ? global_cpp_name(*base)
                                                                         : declaration.base_types[i]);
        // virtual_bases holds script names, so the C++ name just added is copied and both lists
        // spell the base alike.
        if (base && std::ranges::count(record.virtual_bases, base->name))
            declaration.virtual_base_cpp_names.push_back(declaration.base_cpp_names.back());
    }
}

} // namespace ZOQ::Compiler
