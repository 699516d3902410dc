#include "driver/phases/build_program.h"

#include <pthread.h>

#include <exception>
#include <functional>
#include <thread>

#include "registry/compiler_options.h"
#include "semantic/engine_registration.h"

#include "driver/cli/application_options.h"
#include "driver/cli/application_services.h"
#include "driver/cli/zoq_application.h"
#include "driver/desktop/desktop_dialogs.h"
#include "driver/phases/build_hooks.h"
#include "driver/phases/build_phases.h"
#include "driver/phases/native_compilation.h"
#include "driver/phases/script_module_bridge.h"

namespace ZOQ::Compiler {

namespace {

// Builds the engine's declarations, which every analysis starts from, under
// the build's options; a failure is met again by the analysis itself.
void prepare_engine_registration(CompilerOptions options) {
    compiler_options() = std::move(options);
    try {
        (void)engine_registration();
    } catch (...) {}
}

bool run_phases(BuildRecords& build) {
    check_compiler_settings(build.config);
    // While the target's toolchain is checked and the script read.
    const std::jthread registration(prepare_engine_registration, compiler_options());
    build.console_line("compiling...");
    const auto run = [&build](const std::function<bool(BuildRecords&)>& phase) { return run_phase(build, phase); };
    if (!run(resolve_build_target)) return false;
    report_progress(U"Loading source and preparing compiler libraries...");
    if (!run(run_preprocessing) || !run(read_plugin_interfaces) || !run(build_script_module_bridge)) return false;
    CompilerPhases& phases = compiler_phases();
    report_progress(U"Analyzing source...");
    const size_t warning_reports = build.warning_reports;
    bool reused = phases.reuse_generated && reuse_generated_program(build);
    if (!reused && (!run(parse_program_text) || !run(phases.analyse))) return false;
    if (!read_compiler_settings(build) || !prepare_staging(build) || !run_build_hook(build.application, "precommand") ||
        (!reused && !run(phases.generate)) || !run(check_build_assets))
        return false;
    build.output_location = build.product.executable.generic_string();
    const bool linked = build.generation.texts_pending && reuse_linked_program(build);
    if (!linked) {
        // Texts whose entry turns out damaged are generated after all.
        if (build.generation.texts_pending && !load_pending_texts(build)) {
            reused = false;
            if (!run(parse_program_text) || !run(phases.analyse) || !run(phases.generate)) return false;
        }
        if (!run(phases.compile_native)) return false;
        // A program whose analysis warned is analysed again, so that each build reports the warnings.
        if (build.warning_reports == warning_reports) keep_generated_program(build, !reused);
    }
    report_progress(U"Packaging build output...");
    // An Android package carries the packs and assets as its own entries.
    if (build.android())
        return install_executable(build) && run_build_hook(build.application, "prepack_command") &&
               package_android_application(build) && run_build_hook(build.application, "postcommand");
    if (!store_embedded_packs(build) || !install_executable(build) ||
        !run_build_hook(build.application, "prepack_command") || !copy_runtime_libraries(build) ||
        !copy_build_assets(build))
        return false;
    return write_product_archive(build) && run_build_hook(build.application, "postcommand");
}

} // namespace

bool run_phase(BuildRecords& build, const std::function<bool(BuildRecords&)>& phase) {
    const bool succeeded = phase(build);
    report_phase_diagnostics(build, succeeded);
    return succeeded;
}

CompilerPhases& compiler_phases() {
    static CompilerPhases phases{
        [](BuildRecords& build) {
            return run_phase(build, analyse_program_phase) && run_phase(build, measure_stack_phase) &&
                   run_phase(build, index_program);
        },
        generate_program_phase,
        compile_native_program,
    };
    return phases;
}

namespace {

// The phases recurse over the syntax tree and its lowered records: a
// million-term expression takes about 2 GiB of stack. Only the pages used
// are committed.
constexpr size_t build_stack_size = size_t(3) << 30;

bool build_on_thread(zoq_application& application, const std::string& script_path, std::string& output_location) {
    BuildRecords build(application, script_path, output_location);
    struct Cleanup {
        BuildRecords& build;
        ~Cleanup() { finish_build(build); }
    } cleanup{build};
    return run_phases(build);
}

// Runs `work` on a thread with the build's stack, with the caller's compiler
// options; the options and an exception come back as the build left them. Runs in place when
// no such thread can be made.
bool run_with_build_stack(const std::function<bool()>& work) {
    struct Job {
        const std::function<bool()>& work;
        CompilerOptions options;
        bool result = false;
        std::exception_ptr failure;
    } job{work, compiler_options(), false, nullptr};
    const auto run = [](void* data) -> void* {
        Job& job = *static_cast<Job*>(data);
        compiler_options() = job.options;
        try {
            job.result = job.work();
        } catch (...) {
            job.failure = std::current_exception();
        }
        job.options = compiler_options();
        return nullptr;
    };
    pthread_attr_t attributes;
    pthread_t thread;
    const bool made = pthread_attr_init(&attributes) == 0 &&
                      pthread_attr_setstacksize(&attributes, build_stack_size) == 0 &&
                      pthread_create(&thread, &attributes, run, &job) == 0;
    pthread_attr_destroy(&attributes);
    if (!made) return work();
    pthread_join(thread, nullptr);
    compiler_options() = job.options;
    if (job.failure) std::rethrow_exception(job.failure);
    return job.result;
}

} // namespace

bool build_program(zoq_application& application, const std::string& script_path, std::string& output_location) {
    return run_with_build_stack([&] { return build_on_thread(application, script_path, output_location); });
}

} // namespace ZOQ::Compiler
