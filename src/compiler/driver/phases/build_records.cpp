/*
 * Reads the build's settings from the configuration and the command-line options, and carries
 * diagnostics from a phase to the user: script errors are added to the build's lists, which are
 * merged and emptied when the phase ends.
 */
#include "driver/phases/build_records.h"

#include "driver/cli/application_options.h"
#include "driver/cli/option_state.h"
#include "driver/cli/zoq_application.h"
#include "driver/phases/diagnostics_report.h"

#include <iostream>

namespace ZOQ::Compiler {

BuildSettings::BuildSettings(zoq_application& app, const std::string& script)
    : application(app), config(app.config()), script_path(script) {
    quiet = config.hasProperty("application.quiet") || config.hasProperty("application.QUIET");
    gui = config.hasProperty("application.gui");
    release = !option_state().debug_build;
    keep_cpp = option_state().keep_cpp_requested || config_boolean(config, "compiler.keep_cpp", false);
}

void BuildSettings::console_line(const char* text) const {
    if (!quiet && !gui) std::cout << text << "\n" << std::flush;
}

BuildRecords::BuildRecords(zoq_application& app, const std::string& script, std::string& output)
    : settings(app, script), output_location(output) {}

Diagnostic script_error(const BuildSettings& settings, std::string message) {
    Diagnostic error;
    error.severity = Diagnostic::error;
    error.file = settings.script_path;
    error.message = std::move(message);
    return error;
}

void report_script_error(const BuildSettings& settings, DiagnosticLists& diagnostics, std::string message) {
    diagnostics.push_back(make_diagnostics({script_error(settings, std::move(message))}));
}

void report_phase_diagnostics(BuildRecords& build, bool succeeded) {
    if (build.diagnostics.empty()) return;
    const std::vector<Diagnostic> merged = merge_diagnostics(std::move(build.diagnostics));
    // The next phase fills the same lists and must not report these again.
    build.diagnostics.clear();
    const bool warned = has_warnings(merged);
    // Adds at most 1 per phase, however many warnings it gave. run_phases compares the count with
    // an earlier one to decide whether generated texts and the linked program may be kept.
    build.warning_reports += warned;
    if (!succeeded || warned) report_diagnostics(build.settings.config, merged);
}

} // namespace ZOQ::Compiler
