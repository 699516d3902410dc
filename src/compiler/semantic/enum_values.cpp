/*
 * Computes the values of script enumerators by repeated constant folding. One walk over the
 * statements lists the enumerators in source order and indexes the variables they may refer to;
 * sweeps over that list then commit what can be folded, until a sweep achieves nothing. A commit
 * writes the value to the syntax tree, to the table used by later folds and to the model's enum
 * record. Errors are held back per entry during the sweeps, since a later sweep may still succeed,
 * and are reported only at the end.
 */
#include "semantic/enum_values.h"

#include <algorithm>

#include "frontend/ast.h"
#include "semantic/analysis_context.h"
#include "semantic/compilation_model.h"
#include "semantic/constant_folding.h"
#include "semantic/scoped_lookup.h"

namespace ZOQ::Compiler {
namespace {

// One enumerator waiting for its value. The declaration pointer refers to the syntax tree and does
// not own it, so the tree must outlive the evaluation.
struct EnumValueEntry {
    EnumDeclStmt* declaration = nullptr;
    size_t index = 0;
    std::string enum_name;
    std::string namespace_name;
    std::string file_name;
    bool evaluated = false;
    int64_t value = 0;
    std::vector<Diagnostic> pending_diagnostics;

    Enumerator& enumerator() const { return declaration->values[index]; }
};

// Keeps the low 32 bits and reads them as signed: 2147483648 becomes -2147483648 and 4294967295
// becomes -1.
int64_t to_enum_width(int64_t value) { return static_cast<int32_t>(static_cast<uint32_t>(value)); }

// Descends into namespaces only. The enumerators of one enum end up next to each other in entries,
// which attempt needs to find the previous value at i - 1. If two variables share a qualified
// name, the later one replaces the earlier in globals.
void collect_enum_values_and_globals(StatementList& statements, const std::string& scope,
                                     std::vector<EnumValueEntry>& entries, ConstantGlobals& globals) {
    for (auto& statement : statements) {
        if (auto* space = node_cast<NamespaceDeclStmt>(statement.get())) {
            collect_enum_values_and_globals(space->members, join_scoped_name(scope, space->name), entries, globals);
        } else if (auto* declared = node_cast<EnumDeclStmt>(statement.get())) {
            // An enum without a name is skipped, so its values are neither computed nor reported
            // here.
            if (declared->name.empty()) continue;
            for (size_t i = 0; i < declared->values.size(); ++i) {
                EnumValueEntry entry;
                entry.declaration = declared;
                entry.index = i;
                entry.enum_name = join_scoped_name(scope, declared->name);
                entry.namespace_name = scope;
                entries.push_back(std::move(entry));
            }
        } else if (const auto* variable = node_cast<const VarDeclStmt>(statement.get())) {
            globals[join_scoped_name(scope, variable->name)] = {variable, scope};
        } else if (const auto* group = node_cast<const VarDeclGroupStmt>(statement.get())) {
            for (const auto& declaration : group->declarations)
                globals[join_scoped_name(scope, declaration->name)] = {declaration.get(), scope};
        }
    }
}

// The script enum records of a name; engine and plugin enums are left alone.
template <class Visit>
void for_each_script_enum(CompilationModel& model, const std::string& name, Visit visit) {
    for (size_t position : classes_named(model, name)) {
        ClassInfo& record = model.classes[position];
        if (record.is_enum && !record.is_api) visit(record);
    }
}

class EnumEvaluation {
public:
    EnumEvaluation(AnalysisContext& context, CompilationModel& model) : context(context), model(model) {}

    void run(StatementList& statements) {
        collect_enum_values_and_globals(statements, std::string(), entries, globals);
        for (EnumValueEntry& entry : entries) {
            // Each listed enum gets a table entry before the first fold, even if none of its
            // values ever resolves.
            computed.try_emplace(entry.enum_name);
            entry.file_name = entry.declaration->file.empty() ? context_file(context) : entry.declaration->file;
        }
        // A further sweep needs at least one new value, so the loop ends. For A = B + 1, B = 5 the
        // first sweep fails on A and sets B to 5, the second sets A to 6, and the third finds
        // nothing left to do.
        for (bool progress = true; progress;) {
            progress = false;
            for (size_t i = 0; i < entries.size(); ++i)
                if (!entries[i].evaluated && attempt(i)) progress = true;
        }
        report_unresolved();
    }

private:
    // Returns true only when the entry was committed. On failure the messages of this attempt are
    // stored in the entry and the model stays as it was.
    bool attempt(size_t i) {
        EnumValueEntry& entry = entries[i];
        const Enumerator& enumerator = entry.enumerator();
        ConstantFoldContext fold{model,           computed,        globals, entry.namespace_name,
                                 enumerator.name, entry.file_name, {},      0};
        if (enumerator.value) {
            const ConstantValue result = fold_constant(fold, enumerator.value.get());
            if (result.status == fold_value)
                return commit(entry, result.value, enumerator.value->line, enumerator.value->column);
            if (result.status == fold_ambiguous)
                constant_error(fold, enumerator.value->line, enumerator.value->column,
                               "Found multiple matching enum values");
        } else if (entry.index == 0) {
            // Zero fits in 32 bits, so no warning can arise and the position 0, 0 is not used.
            return commit(entry, 0, 0, 0);
        } else if (entries[i - 1].evaluated) {
            // Counts on from the narrowed value, in 64 bits: 2147483647 gives 2147483648, which
            // commit then wraps with a warning, while a value wrapped to -1 is followed by 0.
            return commit(entry, entries[i - 1].value + 1, enumerator.position.line, enumerator.position.column);
        } else {
            constant_error(fold, enumerator.position.line, enumerator.position.column,
                           "Use of uninitialized global variable '" + entries[i - 1].enumerator().name + "'.");
        }
        // Replaces the messages of the previous sweep instead of adding to them, so a failure is
        // not reported once per sweep.
        entry.pending_diagnostics = std::move(fold.diagnostics);
        return false;
    }

    // Enumerators are 32-bit: a value outside that range wraps, with a warning.
    bool commit(EnumValueEntry& entry, int64_t exact, int32_t line, int32_t column) {
        const int64_t value = to_enum_width(exact);
        if (value != exact) warn_truncated(entry, exact, value, line, column);
        entry.evaluated = true;
        entry.value = value;
        entry.pending_diagnostics.clear();
        Enumerator& enumerator = entry.enumerator();
        computed[entry.enum_name].emplace_back(enumerator.name, value);
        enumerator.is_resolved = true;
        enumerator.resolved_value = value;
        for_each_script_enum(model, entry.enum_name, [&](ClassInfo& record) {
            // Both position and name must agree before a record is written. Positions still match
            // the declaration because report_unresolved removes values only after the last sweep.
            if (entry.index < record.enum_values.size() && record.enum_values[entry.index].name == enumerator.name)
                record.enum_values[entry.index].value = value;
        });
        return true;
    }

    void warn_truncated(const EnumValueEntry& entry, int64_t exact, int64_t value, int32_t line, int32_t column) {
        const Enumerator& enumerator = entry.enumerator();
        // The warning can go straight to the model: an entry is committed at most once, so it
        // cannot be repeated.
        Diagnostic& warning = model.diagnostics.emplace_back();
        warning.severity = Diagnostic::warning;
        warning.file = entry.file_name;
        warning.line = line;
        warning.column = column;
        warning.message = "enum value '" + enumerator.name + "' is " + std::to_string(exact) +
                          ", outside the 32-bit range; it becomes " + std::to_string(value);
        warning.section = "Compiling " + entry.declaration->name + " " + enumerator.name;
        warning.section_file = entry.file_name;
        warning.section_line = enumerator.position.line;
        warning.section_column = enumerator.position.column;
    }

    void report_unresolved() {
        for (const EnumValueEntry& entry : entries) {
            if (entry.evaluated) continue;
            const Enumerator& enumerator = entry.enumerator();
            // Iterates by copy, since the entry is const and each diagnostic gets its section
            // filled in before it is moved to the model.
            for (Diagnostic diagnostic : entry.pending_diagnostics) {
                diagnostic.section = "Compiling " + entry.declaration->name + " " + enumerator.name;
                diagnostic.section_file = entry.file_name;
                diagnostic.section_line = enumerator.position.line;
                diagnostic.section_column = enumerator.position.column;
                model.diagnostics.push_back(std::move(diagnostic));
            }
        }
        // Unresolved values leave the model's records, but their enumerators stay in the syntax
        // tree with is_resolved not set by this class.
        for (const EnumValueEntry& entry : entries) {
            if (entry.evaluated) continue;
            const std::string& name = entry.enumerator().name;
            for_each_script_enum(model, entry.enum_name, [&](ClassInfo& record) {
                std::erase_if(record.enum_values, [&](const EnumValueInfo& value) { return value.name == name; });
            });
        }
    }

    AnalysisContext& context;
    CompilationModel& model;
    // Filled once at the start of run and not resized afterwards, so the references that attempt
    // and commit hold into it stay valid.
    std::vector<EnumValueEntry> entries;
    ConstantGlobals globals;
    ComputedEnumValues computed;
};

} // namespace

void evaluate_enum_values(AnalysisContext& context, StatementList& statements, CompilationModel& model) {
    EnumEvaluation(context, model).run(statements);
}

} // namespace ZOQ::Compiler
