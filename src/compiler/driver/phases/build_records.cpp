#include "driver/phases/build_records.h"

#include "driver/phases/diagnostics_report.h"
#include "driver/cli/application_options.h"
#include "driver/cli/option_state.h"
#include "driver/cli/zoq_application.h"

#include <iostream>

namespace ZOQ::Compiler {

BuildRecords::BuildRecords(zoq_application& app, const std::string& script, std::string& output)
    : application(app), config(app.config()), script_path(script), output_location(output) {
    quiet = config.hasProperty("application.quiet") || config.hasProperty("application.QUIET");
    gui = config.hasProperty("application.gui");
    release = !option_state().debug_build;
    keep_cpp = option_state().keep_cpp_requested || config_boolean(config, "compiler.keep_cpp", false);
}

void BuildRecords::console_line(const char* text) const {
    if (!quiet && !gui) std::cout << text << "\n" << std::flush;
}

void report_script_error(BuildRecords& build, const std::string& message) {
    Diagnostic error;
    error.severity = Diagnostic::error;
    error.file = build.script_path;
    error.message = message;
    build.diagnostics.push_back(make_diagnostics({error}));
}

void report_phase_diagnostics(BuildRecords& build, bool succeeded) {
    if (build.diagnostics.empty()) return;
    const std::vector<Diagnostic> merged = merge_diagnostics(std::move(build.diagnostics));
    build.diagnostics.clear();
    const bool warned = has_warnings(merged);
    build.warning_reports += warned;
    if (!succeeded || warned) report_diagnostics(build.config, merged);
}

} // namespace ZOQ::Compiler
