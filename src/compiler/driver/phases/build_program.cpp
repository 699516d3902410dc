#include "driver/phases/build_program.h"

#include <malloc.h>

#include <exception>
#include <functional>
#include <thread>
#include <utility>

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
#include "native/native_build.h"
#include "native/thread_budget.h"

namespace ZOQ::Compiler {

namespace {

// The phases recurse over the syntax tree and its lowered records: a
// million-term expression takes about 2 GiB of stack. Only the pages used
// are committed.
constexpr size_t build_stack_size = size_t(3) << 30;

// Builds the engine's declarations, which every analysis starts from, under
// the build's options; a failure is met again by the analysis itself.
void prepare_engine_registration(CompilerOptions options) {
    compiler_options() = std::move(options);
    try {
        (void)engine_registration();
    } catch (...) {}
}

// Runs a phase on the given records and the build's diagnostic lists, and
// reports what it returned.
template <typename Phase, typename... Records>
bool run_on(BuildRecords& build, Phase phase, Records&... records) {
    return run_phase(build, [&](BuildRecords&) { return phase(records..., build.diagnostics); });
}

bool run_phases(BuildRecords& build) {
    const BuildSettings& settings = build.settings;
    check_compiler_settings(settings.config);
    // While the target's toolchain is checked and the script read.
    const std::jthread registration(prepare_engine_registration, compiler_options());
    settings.console_line("compiling...");
    const auto run = [&build](const std::function<bool(BuildRecords&)>& phase) { return run_phase(build, phase); };
    if (!run_on(build, resolve_build_target, settings, build.target)) return false;
    report_progress(U"Loading source and preparing compiler libraries...");
    if (!run_on(build, run_preprocessing, settings, build.target, build.source) ||
        !run_on(build, read_plugin_interfaces, settings, build.source) ||
        !build_script_module_bridge(settings, build.target, build.source, build.generation))
        return false;
    CompilerPhases& phases = compiler_phases();
    report_progress(U"Analyzing source...");
    const size_t warning_reports = build.warning_reports;
    bool reused = phases.reuse_generated && reuse_generated_program(build);
    if (!reused && (!run_on(build, parse_program_text, settings, build.generation, build.source, build.front_end) ||
                    !run(phases.analyse)))
        return false;
    if (!read_compiler_settings(settings, build.native) || !prepare_staging(settings, build.target, build.product) ||
        !run_build_hook(settings.application, "precommand") || (!reused && !run(phases.generate)) ||
        !run_on(build, check_build_assets, build.target, build.source, build.product))
        return false;
    build.output_location = build.product.executable.generic_string();
    const bool linked = build.generation.texts_pending &&
                        reuse_linked_program(settings, build.target, build.source, build.native, build.product);
    if (!linked) {
        // Texts whose entry turns out damaged are generated after all.
        if (build.generation.texts_pending && !load_pending_texts(build)) {
            reused = false;
            if (!run_on(build, parse_program_text, settings, build.generation, build.source, build.front_end) ||
                !run(phases.analyse) || !run(phases.generate))
                return false;
        }
        // A program whose analysis warned is analysed again, so that each build reports the warnings;
        // a failed one too, for the function spans of its report.
        const bool kept = !reused && build.warning_reports == warning_reports && keep_generated_texts(build);
        const bool compiled = run(phases.compile_native);
        if (compiled && build.warning_reports == warning_reports)
            keep_linked_program(build);
        else if (kept)
            forget_generated_texts(build);
        if (!compiled) return false;
    }
    report_progress(U"Packaging build output...");
    // An Android package carries the packs and assets as its own entries.
    if (build.android())
        return install_executable(build.product) && run_build_hook(settings.application, "prepack_command") &&
               package_android_application(build) && run_build_hook(settings.application, "postcommand");
    if (!store_embedded_packs(build.product) || !install_executable(build.product) ||
        !run_build_hook(settings.application, "prepack_command") ||
        !copy_runtime_libraries(settings, build.target, build.source, build.product) ||
        !copy_build_assets(settings, build.target, build.product))
        return false;
    return write_product_archive(settings, build.target, build.product, build.output_location) &&
           run_build_hook(settings.application, "postcommand");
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
            return run_on(build, analyse_program_phase, build.settings, build.source, build.front_end) &&
                   run_on(build, measure_stack_phase, build.settings, build.source, build.front_end, build.stack) &&
                   run_on(build, index_program, build.settings, build.front_end, build.generation);
        },
        [](BuildRecords& build) {
            if (!run_on(build, generate_program_phase, build.settings, build.target, build.source, build.front_end,
                        build.stack, build.generation))
                return false;
            // The syntax tree, the model, the index and the text they were
            // parsed from have no reader after generation.
            collect_function_spans(build.front_end.program, build.generation.function_spans);
            SourceRecords& source = build.source;
            build.spent.reset(new SpentRecords{
                std::exchange(build.front_end, {}), std::exchange(build.generation.index, {}),
                std::exchange(source.program_text, {}), std::exchange(source.stack_profile_text, {}),
                std::exchange(source.preprocessed.line_origins, {}), std::exchange(source.stack_profile_origins, {})});
            return true;
        },
        [](BuildRecords& build) {
            // Generation's records are freed beside the compile's start, on
            // a stack as deep as they nest, and their memory returned to the
            // system, since the compile's threads allocate in heaps of their own.
            Linker::set_build_threads(build.native.settings);
            std::unique_ptr<SpentRecords> spent = std::move(build.spent);
            bool compiled = false;
            run_ahead(
                [&spent] {
                    spent.reset();
                    ::malloc_trim(0);
                },
                [&] {
                    compiled = compile_native_program(build.settings, build.target, build.source, build.native,
                                                      build.product, build.generation);
                },
                build_stack_size);
            return compiled;
        },
    };
    return phases;
}

namespace {

bool build_on_thread(zoq_application& application, const std::string& script_path, std::string& output_location) {
    BuildRecords build(application, script_path, output_location);
    struct Cleanup {
        BuildRecords& build;
        ~Cleanup() { finish_build(build.product); }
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
    pthread_t thread;
    if (!start_with_stack(build_stack_size, run, &job, thread)) return work();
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
