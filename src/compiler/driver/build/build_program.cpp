/*
 * Runs a build from the settings check to the last command hook and stops at the first phase that
 * fails. The phases share one BuildRecords, and analysis, generation and native compilation are
 * called through a table that can be changed. After native compilation an Android build is
 * packaged as an application, while other targets get their packs, libraries and assets and, if
 * configured, an archive.
 */
#include "driver/build/build_program.h"

#include "driver/cli/application_options.h"
#include "driver/cli/application_services.h"
#include "driver/build/build_hooks.h"
#include "driver/build/build_phases.h"
#include "driver/build/native_compilation.h"
#include "driver/cli/zoq_application.h"

namespace ZOQ::Compiler {

namespace {

// Returns false in every case, so a caller can report and fail in one expression.
bool not_built(const char* phase) {
    report_compilation_error(std::string("error: internal compiler error: ") + phase + " is not part of this build");
    return false;
}

bool run_phases(BuildRecords& build) {
    check_compiler_settings(build.config);
    build.console_line("compiling...");
    if (!resolve_build_target(build) || !run_preprocessing(build))
        return false;
    if (!build.preprocessed.plugins.empty())
        return not_built("plugin support");
    CompilerPhases& phases = compiler_phases();
    if (!parse_program_text(build) || !phases.analyse(build) || !read_compiler_settings(build) ||
        !prepare_staging(build) || !run_build_hook(build.application, "precommand") ||
        !phases.generate(build) || !check_build_assets(build))
        return false;
    // A first value: write_product_archive replaces it with the archive's path when it makes one.
    build.output_location = build.executable.generic_string();
    if (!phases.compile_native(build))
        return false;
    // An Android package carries the packs and assets as its own entries.
    if (build.android())
        return install_executable(build) && run_build_hook(build.application, "prepack_command") &&
               package_android_application(build) && run_build_hook(build.application, "postcommand");
    if (!store_embedded_packs(build) || !install_executable(build) ||
        !run_build_hook(build.application, "prepack_command") || !copy_runtime_libraries(build) ||
        !copy_build_assets(build))
        return false;
    // The archive is made from the staging folder, so it comes after the copying steps, and
    // postcommand runs only once it has been written.
    return write_product_archive(build) && run_build_hook(build.application, "postcommand");
}

} // namespace

CompilerPhases& compiler_phases() {
    // The default analysis entry does the real analysis first, so script errors are still reported
    // before it fails.
    static CompilerPhases phases{
        [](BuildRecords& build) { return analyse_program_phase(build) && not_built("script analysis"); },
        [](BuildRecords&) { return not_built("C++ generation"); },
        compile_native_program,
    };
    return phases;
}

bool build_program(zoq_application& application, const std::string& script_path, std::string& output_location) {
    BuildRecords build(application, script_path, output_location);
    // The destructor calls finish_build on each way out, an exception passing through included.
    // Being declared after build, it runs while build still exists.
    struct Cleanup {
        BuildRecords& build;
        ~Cleanup() { finish_build(build); }
    } cleanup{build};
    return run_phases(build);
}

} // namespace ZOQ::Compiler
