/*
 * Runs two build steps over a parsed program: semantic analysis, with the plugins' interfaces
 * merged into it, and then the measurement of its script stack use. Both return false to stop the
 * build, with their problems added to the caller's lists.
 */
#include "driver/phases/build_phases.h"

#include <filesystem>

#include "driver/cli/application_services.h"
#include "driver/cli/zoq_application.h"
#include "native/target_info.h"
#include "semantic/plugin_interface.h"
#include "stack/stack_profile_tables.h"

namespace ZOQ::Compiler {

bool analyse_program_phase(const BuildSettings& settings, const SourceRecords& source, FrontEndResult& front_end,
                           DiagnosticLists& diagnostics) {
    analyse_script(
        settings.script_path,
        [&source](AnalysisContext& context, StatementList& program) {
            return merge_plugin_interface(context, program, source.plugin_interfaces);
        },
        front_end);
    // Done before the verdict and whatever it is, so diagnostics of an analysis that passed reach
    // the caller too.
    front_end.add_diagnostics(diagnostics);
    return front_end.ok();
}

bool measure_stack_phase(const BuildSettings& settings, const SourceRecords& source, const FrontEndResult& front_end,
                         StackMeasurement& stack, DiagnosticLists& diagnostics) {
    // Cleared first, so that an unlimited stack (max_stack_size 0) leaves the tables empty, which
    // generate_program_phase takes as having no stack profiles to pass on.
    stack = {};
    if (compiler_options().max_stack_size == 0) return true;
    std::filesystem::path tool_folder = std::filesystem::path(tool_executable_path(settings.application)).parent_path();
    std::vector<Diagnostic> problems;
    // The library folders are the host's, whatever target the program is built for.
    const bool measured = measure_program_stack(
        source.stack_profile_text, source.stack_profile_origins, source.preprocessed.plugins, front_end.program,
        stack_library_folders(tool_folder, target_lib_directory_name(host_target())), stack, problems);
    if (!measured) diagnostics.push_back(std::move(problems));
    return measured;
}

} // namespace ZOQ::Compiler
