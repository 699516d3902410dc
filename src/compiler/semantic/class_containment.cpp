// Value containment cycles, funcdef cycles and names, and the cycle-collector decision of script classes.

#include <deque>
#include <unordered_map>
#include <unordered_set>

#include "frontend/ast.h"
#include "registry/compiler_options.h"
#include "semantic/analysis_context.h"
#include "semantic/compilation_model.h"
#include "semantic/program_checks.h"
#include "semantic/scoped_lookup.h"
#include "semantic/type_predicates.h"

namespace ZOQ::Compiler {
namespace {

bool takes_part_in_containment(const ClassInfo& record) {
    return !record.is_api && (record.is_class || record.interface_kind || record.is_interface);
}

// The script classes of a program, in program order, with their working state.
struct GcClasses {
    struct Entry {
        ClassDeclStmt* declaration;
        const ClassInfo* record;
    };
    const CompilationModel& model;
    std::vector<Entry> entries;
    std::unordered_map<const ClassInfo*, size_t> positions;
    std::vector<bool> needs_gc;
    std::vector<bool> queued;

    // The position of the class a name denotes from the scope, or -1.
    long find(const std::string& name, const std::string& scope) const {
        const ClassInfo* record = lookup_scoped_name(model, name, scope);
        auto found = record ? positions.find(record) : positions.end();
        return found == positions.end() ? -1 : static_cast<long>(found->second);
    }

    void collect(StatementList& statements, const std::string& scope) {
        for (auto& statement : statements) {
            if (auto* space = node_cast<NamespaceDeclStmt>(statement.get())) {
                collect(space->members, join_scoped_name(scope, space->name));
                continue;
            }
            auto* declaration = node_cast<ClassDeclStmt>(statement.get());
            if (!declaration || declaration->name.empty() || declaration->duplicate_shared_interface ||
                declaration->is_mixin)
                continue;
            const ClassInfo* record = first_class_named(model, join_scoped_name(scope, declaration->name));
            if (!record || record->is_api || positions.count(record)) continue;
            positions.emplace(record, entries.size());
            entries.push_back({declaration, record});
        }
    }

    // The first base in program's classes that is not an interface, or -1;
    // `last` picks the last such base instead.
    long script_base(size_t position, bool last) const {
        long base = -1;
        for (const std::string& text : entries[position].record->bases) {
            const long found = find(resolve_type_text(text).name, entries[position].record->name);
            if (found < 0 || entries[static_cast<size_t>(found)].declaration->is_interface) continue;
            base = found;
            if (!last) break;
        }
        return base;
    }

    // The fields of a class and of its script base chain, with the owning
    // class's name.
    std::vector<std::pair<const FieldInfo*, const std::string*>> fields_of(size_t position) const {
        std::vector<std::pair<const FieldInfo*, const std::string*>> fields;
        std::unordered_set<size_t> visited;
        for (long at = static_cast<long>(position); at >= 0 && visited.insert(static_cast<size_t>(at)).second;
             at = script_base(static_cast<size_t>(at), true)) {
            const ClassInfo& record = *entries[static_cast<size_t>(at)].record;
            for (const FieldInfo& field : record.fields) fields.emplace_back(&field, &record.name);
        }
        return fields;
    }

    bool may_reference(const SemanticType& type, const std::string& scope) const {
        if (type.is_array) return type.element && array_may_reference(*type.element, scope);
        const long position = find(type.name, scope);
        if (position >= 0) return needs_gc[static_cast<size_t>(position)];
        const ClassInfo* record = lookup_scoped_name(model, type.name, scope);
        if (record && record->is_funcdef) return true;
        const std::string name = unqualified_name(type.name);
        if (name == "dictionary" || name == "dictionaryValue" || name == "any" || name == "ref" || name == "pathfinder")
            return true;
        std::string inner;
        if (strip_template_wrapper(type.name, "grid", inner) || strip_template_wrapper(type.text, "grid", inner))
            return array_may_reference(resolve_type_text(inner), scope);
        return false;
    }

    bool array_may_reference(const SemanticType& element, const std::string& scope) const {
        if (may_reference(element, scope)) return true;
        const long position = element.is_handle ? find(element.name, scope) : -1;
        return position >= 0 && !entries[static_cast<size_t>(position)].declaration->is_final;
    }

    enum class FieldVerdict { safe, needs_collection, pending };

    FieldVerdict judge(const FieldInfo& field, const std::string& scope) const {
        const SemanticType& type = field.type;
        if (type.is_array) {
            const long element = type.element ? find(type.element->name, scope) : -1;
            if (element >= 0 && queued[static_cast<size_t>(element)]) return FieldVerdict::pending;
        } else {
            const ClassInfo* record = lookup_scoped_name(model, type.name, scope);
            if (record && record->is_funcdef) return FieldVerdict::needs_collection;
            const long position = find(type.name, scope);
            if (position >= 0 && queued[static_cast<size_t>(position)]) return FieldVerdict::pending;
            if (position >= 0 && type.is_handle)
                return final_and_closed(static_cast<size_t>(position)) ? FieldVerdict::safe
                                                                       : FieldVerdict::needs_collection;
        }
        return may_reference(type, scope) ? FieldVerdict::needs_collection : FieldVerdict::safe;
    }

    // A final class none of whose fields can lead back into a cycle.
    bool final_and_closed(size_t position) const {
        if (!entries[position].declaration->is_final) return false;
        for (const auto& [field, owner] : fields_of(position)) {
            if (field->type.is_handle && !field->type.is_array && find(field->type.name, *owner) >= 0) return false;
            if (may_reference(field->type, *owner)) return false;
        }
        return true;
    }

    void decide() {
        std::deque<size_t> work;
        for (size_t i = 0; i < entries.size(); ++i)
            if (!entries[i].declaration->is_interface) work.push_back(i), queued[i] = true;
        size_t put_backs = 0;
        const auto put_back = [&](size_t position) {
            work.push_back(position);
            ++put_backs;
        };
        while (!work.empty() && work.size() >= put_backs) {
            const size_t position = work.front();
            work.pop_front();
            queued[position] = false;
            const long base = script_base(position, false);
            if (base >= 0 && queued[static_cast<size_t>(base)]) {
                queued[position] = true;
                put_back(position);
                continue;
            }
            if (base >= 0 && needs_gc[static_cast<size_t>(base)]) {
                needs_gc[position] = true;
                continue;
            }
            bool needs = false, pending = false;
            for (const auto& [field, owner] : fields_of(position)) {
                const FieldVerdict verdict = judge(*field, *owner);
                if (verdict == FieldVerdict::needs_collection) {
                    needs = true;
                    break;
                }
                pending = pending || verdict == FieldVerdict::pending;
            }
            if (!needs && pending) {
                queued[position] = true;
                put_back(position);
                continue;
            }
            needs_gc[position] = needs;
            put_backs = 0;
        }
    }
};

// The funcdefs that a funcdef's return and parameter types name, arrays of them included.
std::vector<const ClassInfo*> funcdefs_named_by(const ClassInfo& funcdef, const CompilationModel& model) {
    std::vector<SemanticType> types{funcdef_return_type(funcdef)};
    for (const ParameterInfo& parameter : funcdef.parameters) types.push_back(parameter.type);
    std::vector<const ClassInfo*> named;
    for (SemanticType type : types) {
        while (type.is_array && type.element) type = SemanticType(*type.element);
        const ClassInfo* record = lookup_scoped_name(model, type.name, name_scope(funcdef.name));
        if (record && record->is_funcdef) named.push_back(record);
    }
    return named;
}

bool names_through_funcdefs(const ClassInfo& from, const ClassInfo& target, std::unordered_set<const ClassInfo*>& seen,
                            const CompilationModel& model) {
    for (const ClassInfo* next : funcdefs_named_by(from, model))
        if (next == &target || (seen.insert(next).second && names_through_funcdefs(*next, target, seen, model)))
            return true;
    return false;
}

// True when `from`, or a type it derives from, derives from `target`.
bool reaches_base(const CompilationModel& model, const ClassInfo& from, const ClassInfo& target,
                  std::unordered_set<const ClassInfo*>& visited) {
    if (&from == &target) return true;
    if (!visited.insert(&from).second) return false;
    for (const std::string& name : from.bases)
        if (const ClassInfo* base = lookup_scoped_name(model, name, name_scope(from.name));
            base && reaches_base(model, *base, target, visited))
            return true;
    return false;
}

} // namespace

void check_funcdef_cycles(AnalysisContext& context, const StatementList& statements, const std::string& scope,
                          CompilationModel& model) {
    for (const auto& statement : statements) {
        if (const auto* space = node_cast<const NamespaceDeclStmt>(statement.get()))
            check_funcdef_cycles(context, space->members, join_scoped_name(scope, space->name), model);
        if (const auto* declared = node_cast<const ClassDeclStmt>(statement.get()))
            check_funcdef_cycles(context, declared->members, join_scoped_name(scope, declared->name), model);
        const auto* node = node_cast<const FuncdefDeclStmt>(statement.get());
        const ClassInfo* record =
            node ? lookup_scoped_name(model, join_scoped_name(scope, node->name), scope) : nullptr;
        std::unordered_set<const ClassInfo*> seen;
        if (!record || !record->is_funcdef || !names_through_funcdefs(*record, *record, seen, model)) continue;
        const std::string message = "funcdef '" + node->name + "' names itself through its own signature; " +
                                    "funcdefs that name each other in a cycle are not supported";
        report_error(model, node->file.empty() ? context.file_name : node->file.str(), node->line, node->column,
                     message);
    }
}

bool check_cyclic_inheritance(AnalysisContext& context, const StatementList& statements, const std::string& scope,
                              CompilationModel& model) {
    bool found = false;
    for (const auto& statement : statements) {
        if (const auto* space = node_cast<const NamespaceDeclStmt>(statement.get()))
            found =
                check_cyclic_inheritance(context, space->members, join_scoped_name(scope, space->name), model) || found;
        const auto* declared = node_cast<const ClassDeclStmt>(statement.get());
        const ClassInfo* record =
            declared ? lookup_scoped_name(model, join_scoped_name(scope, declared->name), scope) : nullptr;
        for (size_t i = 0; record && i < record->bases.size() && i < declared->base_positions.size(); ++i) {
            const ClassInfo* base = lookup_scoped_name(model, record->bases[i], scope);
            std::unordered_set<const ClassInfo*> visited;
            if (!base || base->is_api || base > record || !reaches_base(model, *base, *record, visited)) continue;
            report_error(model, declared->file.empty() ? context.file_name : declared->file.str(),
                         declared->base_positions[i].line, declared->base_positions[i].column,
                         record->is_interface
                             ? "Can't implement itself, or another interface that implements this interface"
                             : "Can't inherit from itself, or another class that inherits from this class");
            found = true;
        }
    }
    return found;
}

void check_cyclic_containment(AnalysisContext& context, CompilationModel& model) {
    std::vector<const ClassInfo*> nodes;
    std::unordered_map<const ClassInfo*, size_t> numbers;
    for (const ClassInfo& record : model.classes)
        if (takes_part_in_containment(record)) numbers.emplace(&record, nodes.size()), nodes.push_back(&record);
    std::vector<std::vector<size_t>> successors(nodes.size());
    std::vector<size_t> in_degree(nodes.size(), 0);
    for (size_t i = 0; i < nodes.size(); ++i) {
        const auto add_edge = [&](const std::string& name) {
            auto found = numbers.find(lookup_scoped_name(model, name, nodes[i]->name));
            if (found == numbers.end()) return;
            successors[i].push_back(found->second);
            ++in_degree[found->second];
        };
        for (const std::string& base : nodes[i]->bases) add_edge(base);
        for (const FieldInfo& field : nodes[i]->fields)
            if (!field.type.is_handle && !field.type.is_array && field.type.reference == reference_none)
                add_edge(field.type.name);
    }
    std::vector<size_t> taken;
    for (size_t i = 0; i < nodes.size(); ++i)
        if (in_degree[i] == 0) taken.push_back(i);
    for (size_t next = 0; next < taken.size(); ++next)
        for (size_t successor : successors[taken[next]])
            if (--in_degree[successor] == 0) taken.push_back(successor);
    if (taken.size() == nodes.size()) return;
    report_error(model, context.current_file.empty() ? context.file_name : context.current_file, context.current_line,
                 context.current_column,
                 "cyclic class value containment or inheritance is not allowed; recursive fields must use handles");
}

void decide_gc_classes(StatementList& program, CompilationModel& model) {
    GcClasses classes{model, {}, {}, {}, {}};
    classes.collect(program, std::string());
    const bool disabled = compiler_options().disable_script_class_gc;
    for (const GcClasses::Entry& entry : classes.entries)
        classes.needs_gc.push_back(!entry.declaration->is_interface && !disabled);
    classes.queued.assign(classes.entries.size(), false);
    if (!disabled) classes.decide();
    for (size_t i = 0; i < classes.entries.size(); ++i)
        classes.entries[i].declaration->needs_collection = classes.needs_gc[i];
}

} // namespace ZOQ::Compiler
