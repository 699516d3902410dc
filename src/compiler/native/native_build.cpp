#include "native/native_build.h"

#include "native/native_build_sources.h"

#include "base/build_info.h"
#include "native/compile_jobs.h"
#include "native/compiler_cache.h"
#include "native/compiler_driver_mode.h"
#include "native/embedded_compiler.h"
#include "native/native_command_lines.h"
#include "native/native_library_inputs.h"
#include "native/native_symbols.h"
#include "native/precompiled_header.h"
#include "native/sdk_materialization.h"
#include "native/toolchain_location.h"

#include <atomic>
#include <fstream>
#include <iostream>
#include <unistd.h>

namespace ZOQ::Compiler {

namespace fs = std::filesystem;

void destroy_native_build_input(Linker::GeneratedProgram& input) { input = {}; }

namespace Linker {

namespace {

std::atomic<uint32_t> native_build_counter{0};
thread_local bool native_check_mode = false;

// Stores a failure text for the caller, or prints it; always false.
bool report(std::string* error, const std::string& text) {
    if (error)
        *error = text;
    else
        std::cerr << text << '\n';
    return false;
}

// The build directory, removed with everything below it when the build ends.
struct BuildDirectory {
    fs::path path;
    ~BuildDirectory() {
        std::error_code ignored;
        if (!path.empty())
            fs::remove_all(path, ignored);
    }
};

std::string job_failures(const std::vector<NativeCompileJob>& jobs, const std::string& driver, bool& failed) {
    std::string combined;
    failed = false;
    for (const NativeCompileJob& job : jobs) {
        combined += job.output;
        if (job.status == 0)
            continue;
        failed = true;
        if (job.output.empty())
            combined += job.status < 0 ? "error: unable to start the native compiler " + driver + "\n"
                                       : "error: native compilation of " + job.source.filename().string() +
                                             " failed\n";
    }
    return combined;
}

void deploy_shared_libraries(const std::vector<fs::path>& libraries, const fs::path& output, const TargetInfo& target) {
    for (const fs::path& library : libraries) {
        const fs::path folder = target.os == os_windows ? output.parent_path() : output.parent_path() / "lib";
        const fs::path destination = folder / library.filename();
        refuse_symbolic_links(destination, "native library output paths must not contain symbolic links");
        try {
            fs::create_directories(folder);
            fs::copy_file(library, destination, fs::copy_options::overwrite_existing);
        } catch (const std::exception& failure) {
            throw std::runtime_error(std::string("unable to deploy native shared library: ") + failure.what());
        }
    }
}

std::vector<NativeCompileJob> compile_jobs_for(const GeneratedProgram& input, const NativeBuildSources& sources,
                                               const std::vector<fs::path>& library_sources, const fs::path& build_path,
                                               const std::string& driver, const std::vector<std::string>& scripting) {
    std::vector<NativeCompileJob> jobs;
    for (size_t i = 0; i < sources.units.size(); i++) {
        NativeCompileJob job;
        job.source = sources.units[i];
        job.object = fs::path(sources.units[i]).replace_extension(".o");
        if (i >= sources.program_units && !native_check_mode)
            job.cache_key = scripting_cache_key(driver, scripting, input.scripting_api_header,
                                                input.scripting_api_units[i - sources.program_units]);
        jobs.push_back(std::move(job));
    }
    for (size_t k = 0; k < library_sources.size(); k++) {
        NativeCompileJob job;
        job.source = library_sources[k];
        job.object = build_path / ("native-library-" + std::to_string(k) + ".o");
        job.is_native_library = 1;
        jobs.push_back(std::move(job));
    }
    return jobs;
}

// The names the link must keep and, for release builds, the functions the
// objects, the library inputs and the runtime libraries let it order.
bool link_symbols(const std::vector<NativeCompileJob>& jobs, const NativeLibraryInputs& libraries,
                  const std::vector<std::string>& runtime, bool debug, LinkInputs& link,
                  std::vector<std::string>& orderable, std::string& message) {
    for (const NativeCompileJob& job : jobs)
        if (!inspect_native_symbols(job.object, job.source_functions, link.required, orderable, message))
            return false;
    if (debug)
        return true;
    std::vector<fs::path> inputs;
    for (const fs::path& link_input : libraries.link_inputs)
        if (link_input.extension() != ".dll")
            inputs.push_back(link_input);
    for (const fs::path& runtime_library : runtime_library_files(runtime))
        inputs.push_back(runtime_library);
    for (const fs::path& path : inputs) {
        std::vector<std::string> found;
        if (!inspect_native_symbols(path, {}, found, orderable, message))
            return false;
    }
    return true;
}

bool compile_program(const GeneratedProgram& input, const std::string& output_text, bool debug, std::string* error,
                     bool console, const std::vector<std::string>& plugins, const TargetInfo& target) {
    const fs::path output = fs::absolute(output_text);
    const fs::path tool_folder = executable_directory();
    const std::string driver = find_target_toolchain(tool_folder, target).string();
    if (driver.empty())
        return report(error, "error: the native compiler is unavailable: " + toolchain_failure_reason);

    const fs::path library_folder = tool_folder / target_lib_directory_name(target);
    NativeLibraryInputs libraries;
    std::string library_error;
    if (!classify_lib_cpp_inputs(input.lib_cpp, library_folder, target, libraries, library_error))
        return report(error, library_error);
    const std::vector<PluginManifest> manifests =
        read_plugin_manifests(plugin_manifest_folders(tool_folder, target_lib_directory_name(target)));
    if (!check_requested_plugins(plugins, manifests, libraries, library_error))
        return report(error, library_error);

    const fs::path cache_root = compiler_cache_root();
    if (cache_root.empty())
        return report(error, "error: no writable directory is available for the ZOQ compiler cache");
    const MaterializedSdk sdk = materialize_sdk(cache_root, libraries.plugin_include_text, libraries.plugin_headers);
    if (!sdk.ok())
        return report(error, "error: unable to materialize internal ZOQ SDK: " + sdk.error);

    const std::vector<std::string> runtime = runtime_link_arguments(driver, target);
    CompileSettings settings{sdk.root, debug, console, target, !runtime.empty(), compiler_optimization_setting,
                             target_component_id};
    const std::vector<std::string> library_arguments = compile_arguments(settings, build_info);
    std::vector<std::string> arguments = library_arguments;
    fs::path header;
    fs::path crypto_unit = build_precompiled_header(driver, sdk.root, library_arguments, debug, console, header);
    if (crypto_unit.empty())
        crypto_unit = sdk.root / "native" / "crypto" / "monocypher.c";
    if (!header.empty())
        arguments.insert(arguments.end(), {"-include-pch", header.string()});

    prune_compiler_cache(cache_root, sdk_fingerprint(), fs::path(driver).parent_path().parent_path());

    BuildDirectory directory;
    const fs::path build_path =
        cache_root / ("build-" + std::to_string(::getpid()) + "-" + std::to_string(native_build_counter.fetch_add(1)));
    std::error_code create_error;
    fs::create_directories(build_path, create_error);
    if (create_error)
        return report(error, "error: unable to create " + build_path.string() + ": " + create_error.message());
    directory.path = build_path;

    const NativeBuildSources sources =
        native_build_sources(input, build_path, libraries.include_text, !native_check_mode);
    if (input.keep_cpp) {
        const std::string copy_error = write_inspection_copies(input, sources, output.parent_path());
        if (!copy_error.empty())
            return report(error, copy_error);
    }

    const std::vector<std::string> scripting = scripting_arguments(arguments);
    std::vector<NativeCompileJob> jobs =
        compile_jobs_for(input, sources, libraries.sources, build_path, driver, scripting);

    std::atomic<uint64_t> job_index{0};
    const fs::path scripting_objects = sdk.root / "scripting-objects";
    const CompileWorkerContext context{job_index, jobs,   library_arguments, arguments, scripting,
                                       input,     library_folder, scripting_objects, driver, sources.files,
                                       native_check_mode};
    const long processors = ::sysconf(_SC_NPROCESSORS_ONLN);
    run_compile_workers(context,
                        compile_thread_count(compiler_jobs_setting, processors > 0 ? uint32_t(processors) : 1, jobs.size()));

    bool failed = false;
    std::string combined = job_failures(jobs, driver, failed);
    if (native_check_mode) {
        if (error)
            *error = combined;
        return !failed;
    }
    if (failed)
        return report(error, combined);

    LinkInputs link;
    std::vector<std::string> orderable;
    std::string message;
    if (!link_symbols(jobs, libraries, runtime, debug, link, orderable, message))
        return report(error, combined + message);
    for (const NativeCompileJob& job : jobs)
        link.objects.push_back(job.object.string());
    for (const fs::path& path : libraries.link_inputs)
        link.library_inputs.push_back(path.string());
    link.runtime_arguments = runtime;
    link.crypto_unit = crypto_unit;
    link.output = output;
    if (!debug && !orderable.empty()) {
        link.function_order_file = build_path / "function-order.txt";
        std::ofstream order(link.function_order_file, std::ios::binary);
        for (const std::string& name : shuffled_function_order(orderable))
            order << name << '\n';
        if (!order.flush())
            return report(error, "error: unable to write the transient native function order");
    }
    std::string link_output;
    const int result = run_embedded_compiler(driver, link_arguments(link, debug, console, target), link_output, {});
    combined += link_output;
    if (error)
        *error = combined;
    else if (!combined.empty())
        std::cerr << combined << '\n';
    if (result != 0) {
        if (link_output.empty())
            report(error, combined + (result < 0 ? "error: unable to start the native linker " + driver
                                                 : "error: native linker exited with code " + std::to_string(result)));
        return false;
    }
    deploy_shared_libraries(libraries.shared_libraries, output, target);
    return true;
}

} // namespace

bool CompileProgram(const GeneratedProgram& input, const std::string& output, bool debug, std::string* error,
                    bool console, const std::vector<std::string>& plugins, const TargetInfo& target) {
    try {
        return compile_program(input, output, debug, error, console, plugins, target);
    } catch (const std::exception& failure) {
        return report(error, std::string("error: ") + failure.what());
    }
}

bool select_cache_directory(const GeneratedProgram& input, std::string& error, bool console,
                            const std::vector<std::string>& plugins, const TargetInfo& target) {
    struct CheckMode {
        CheckMode() { native_check_mode = true; }
        ~CheckMode() { native_check_mode = false; }
    } check_mode;
    GeneratedProgram copy = input;
    copy.keep_cpp = false;
    copy.lib_cpp.clear();
    fs::path cache_root;
    try {
        cache_root = compiler_cache_root();
    } catch (const std::exception& failure) {
        error = std::string("error: ") + failure.what();
        return false;
    }
    if (cache_root.empty()) {
        error = "error: no writable directory is available for the ZOQ compiler cache";
        return false;
    }
    return CompileProgram(copy, (cache_root / "check.exe").string(), true, &error, console, plugins, target);
}

} // namespace Linker

} // namespace ZOQ::Compiler
