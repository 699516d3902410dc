#include "driver/build/build_phases.h"

#include "driver/build/diagnostics_report.h"
#include "semantic/analysis_context.h"
#include "semantic/function_pass.h"
#include "semantic/plugin_interface.h"

namespace ZOQ::Compiler {

bool analyse_program_phase(BuildRecords& build) {
    AnalysisContext context(build.script_path);
    build.model = merge_plugin_interface(context, build.program, {});
    if (!has_errors(build.model) && build.kept_parser_diagnostics.empty()) return true;
    std::vector<Diagnostic> diagnostics = build.kept_parser_diagnostics;
    label_body_parse_errors(build.program, diagnostics);
    diagnostics.insert(diagnostics.end(), build.model.diagnostics.begin(), build.model.diagnostics.end());
    report_diagnostics(build.config, diagnostics);
    return false;
}

} // namespace ZOQ::Compiler
