/*
 * Merges the plugin interfaces into the parsed program to get its model and, when no errors turn
 * up, measures the stack use of the program. Parser errors kept by the parsing phase are reported
 * here together with the model's own. Both steps read and fill the shared BuildRecords, and errors
 * are reported before false is returned.
 */
#include "driver/build/build_phases.h"

#include <filesystem>

#include "driver/build/diagnostics_report.h"
#include "driver/cli/application_services.h"
#include "driver/cli/zoq_application.h"
#include "native/stack/stack_measurement.h"
#include "native/stack/stack_profile_tables.h"
#include "native/target_info.h"
#include "semantic/analysis_context.h"
#include "semantic/function_pass.h"
#include "semantic/plugin_interface.h"

namespace ZOQ::Compiler {

namespace {

// The stack-profile tables of the program, measured by subscripts when the
// logical script stack is limited.
bool measure_stack_phase(BuildRecords& build) {
    // Cleared before the limit is looked at, so that an unlimited build does not keep text from an
    // earlier build in the same process.
    stack_profile_text().clear();
    if (compiler_options().max_stack_size == 0) return true;
    std::filesystem::path tool_folder = std::filesystem::path(tool_executable_path(build.application)).parent_path();
    StackMeasurement measurement;
    std::vector<Diagnostic> diagnostics;
    if (measure_program_stack(
            build.stack_profile_text, build.stack_profile_origins, build.preprocessed.plugins, build.program,
            stack_library_folders(tool_folder, target_lib_directory_name(host_target())), measurement, diagnostics)) {
        build.stack_profiles = std::move(measurement.profiles);
        return true;
    }
    report_diagnostics(build.config, diagnostics);
    return false;
}

} // namespace

bool analyse_program_phase(BuildRecords& build) {
    AnalysisContext context(build.script_path);
    context.array_type_uses = build.array_type_uses;
    build.model = merge_plugin_interface(context, build.program, build.plugin_interfaces);
    // Kept parser errors fail the phase even when the model has none.
    if (!has_errors(build.model) && build.kept_parser_diagnostics.empty()) return measure_stack_phase(build);
    std::vector<Diagnostic> diagnostics = build.kept_parser_diagnostics;
    // Runs before the model's diagnostics are added, so it is given the parser's alone; these also
    // come first in the report.
    label_body_parse_errors(build.program, diagnostics);
    diagnostics.insert(diagnostics.end(), build.model.diagnostics.begin(), build.model.diagnostics.end());
    report_diagnostics(build.config, diagnostics);
    return false;
}

} // namespace ZOQ::Compiler
