#include "driver/phases/build_phases.h"

#include <filesystem>

#include "driver/cli/application_services.h"
#include "driver/cli/zoq_application.h"
#include "native/target_info.h"
#include "semantic/plugin_interface.h"
#include "stack/stack_profile_tables.h"

namespace ZOQ::Compiler {

bool analyse_program_phase(BuildRecords& build) {
    analyse_script(
        build.script_path,
        [&build](AnalysisContext& context, StatementList& program) {
            return merge_plugin_interface(context, program, build.plugin_interfaces);
        },
        build.front_end);
    build.front_end.add_diagnostics(build.diagnostics);
    return build.front_end.ok();
}

bool measure_stack_phase(BuildRecords& build) {
    build.stack = {};
    if (compiler_options().max_stack_size == 0) return true;
    std::filesystem::path tool_folder = std::filesystem::path(tool_executable_path(build.application)).parent_path();
    std::vector<Diagnostic> diagnostics;
    const bool measured = measure_program_stack(
        build.stack_profile_text, build.stack_profile_origins, build.preprocessed.plugins, build.front_end.program,
        stack_library_folders(tool_folder, target_lib_directory_name(host_target())), build.stack, diagnostics);
    if (!measured) build.diagnostics.push_back(std::move(diagnostics));
    return measured;
}

} // namespace ZOQ::Compiler
