/*
 * Runs the semantic passes over one model, which carries the declarations from pass to pass and
 * collects the diagnostics. The model begins with the engine registrations; declarations, enum
 * values and type checks follow, and only then default arguments and function bodies. Error counts
 * taken between the passes decide whether the later ones run, so moving a pass also changes which
 * errors stop the analysis.
 */
#include "semantic/analyse_program.h"

#include <algorithm>

#include "frontend/ast.h"
#include "semantic/analysis_context.h"
#include "semantic/analysis_state.h"
#include "semantic/declarations.h"
#include "semantic/default_arguments.h"
#include "semantic/engine_registration.h"
#include "semantic/enum_values.h"
#include "semantic/function_pass.h"
#include "semantic/missing_implementations.h"
#include "semantic/program_checks.h"
#include "semantic/statements/class_bases.h"

namespace ZOQ::Compiler {
namespace {

size_t error_count(const CompilationModel& model) {
    return static_cast<size_t>(std::count_if(model.diagnostics.begin(), model.diagnostics.end(),
                                             [](const Diagnostic& d) { return d.severity == Diagnostic::error; }));
}

// Calls whose named arguments no overload could bind, reported at the
// context's position.
void check_named_arguments_bound(const AnalysisContext& context, CompilationModel& model) {
    for (const auto& [expression, result] : model.expression_results) {
        const auto* call = node_cast<const CallExpr>(expression);
        // A filled argument map means that the names were bound. With an empty map, the names {"",
        // "b"} are reported, while {""} or no names at all are skipped.
        if (!call || !call->resolution->argument_map.empty()) continue;
        if (std::all_of(call->argument_names.begin(), call->argument_names.end(),
                        [](const std::string& name) { return name.empty(); }))
            continue;
        report_at_statement(context, model, "named arguments could not be bound to the selected function parameters");
    }
}

} // namespace

void run_program_passes(AnalysisContext& context, StatementList& program, CompilationModel& model,
                        bool check_named_arguments) {
    AnalysisStateScope state(&model, nullptr);
    declare_classes_and_functions(context, program, std::string(), model);
    // Read before the enum pass, so that a declaration error can be told from an enum error.
    const bool declaration_failed = has_errors(model);
    evaluate_enum_values(context, program, model);
    // The baseline for the stop below: one enum error makes it 1, and if the checks add none the
    // count is still 1 and the bodies are compiled.
    const size_t errors_after_globals = error_count(model);
    if (!check_cyclic_inheritance(context, program, std::string(), model)) check_cyclic_containment(context, model);
    check_funcdef_cycles(context, program, std::string(), model);
    decide_gc_classes(program, model);
    check_missing_implementations(context, program, std::string(), model);
    check_accessor_types(context, model);
    if (check_array_subtypes(context, model)) return;
    if (has_errors(model) && (declaration_failed || error_count(model) != errors_after_globals)) return;
    compile_default_arguments(context, program, std::string(), model);
    flag_independent_defaults(program, model);
    mark_interfaces_met_twice(model);
    compile_all_functions(context, program, std::string(), model);
    check_array_subtypes_in_functions(context, program, model);
    if (check_named_arguments) check_named_arguments_bound(context, model);
    // Turns open ambiguities into errors, so it must come before has_errors decides about the
    // factories.
    report_ambiguities(model, program);
    if (!has_errors(model)) declare_factories(context, model);
    // Last, so that it sees the warnings of the passes above.
    apply_warning_policy(context, model);
}

CompilationModel analyse_program(AnalysisContext& context, StatementList& program) {
    CompilationModel model = engine_registration();
    // Faults in the registration end the analysis before the program is looked at.
    if (!model.diagnostics.empty()) return model;
    run_program_passes(context, program, model, true);
    return model;
}

} // namespace ZOQ::Compiler
