/*
 * Turns a generated program into an executable. compile_program prepares the toolchain, SDK and
 * precompiled header, writes the sources into a build directory of its own, runs the compile jobs
 * on worker threads and links their objects unless the cache already holds that link. The job list
 * ties the steps together: program units come first, so a unit's number is also its job's number.
 * Check mode stops after the compile jobs. A second path, reuse_recorded_link, takes the record of
 * an earlier build, repeats the setup and fetches the cached executable without compiling the
 * program's units.
 */
#include "native/native_build.h"

#include "native/native_build_sources.h"

#include "backend/main_unit.h"
#include "base/build_info.h"
#include "base/output_paths.h"
#include "native/compile_jobs.h"
#include "native/compiler_cache.h"
#include "native/compiler_driver_mode.h"
#include "native/embedded_compiler.h"
#include "native/generated_program_cache.h"
#include "native/link_cache.h"
#include "native/native_command_lines.h"
#include "native/native_library_inputs.h"
#include "native/native_symbols.h"
#include "native/precompiled_header.h"
#include "native/program_header.h"
#include "native/sdk_materialization.h"
#include "native/thread_budget.h"
#include "native/toolchain_location.h"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <fstream>
#include <malloc.h>
#include <unistd.h>

namespace ZOQ::Compiler {

namespace fs = std::filesystem;

// The object stays usable: it becomes a default-constructed one and gives up its former contents.
void destroy_native_build_input(Linker::GeneratedProgram& input) { input = {}; }

namespace Linker {

namespace {

// Joined with the process id in the build directory's name, so that builds running at once in one
// process get different folders.
std::atomic<uint32_t> native_build_counter{0};

// The build directory, removed with everything below it when the build ends.
struct BuildDirectory {
    fs::path path;
    // compile_program sets the path only once the directory exists, so an empty path means there
    // is nothing to remove. A failed removal is ignored: a destructor must not throw, and the
    // build's result stands without it.
    ~BuildDirectory() {
        std::error_code ignored;
        if (!path.empty()) fs::remove_all(path, ignored);
    }
};

// The compilers' output of all jobs; a failure when any of them failed.
Result<std::string> job_outputs(const std::vector<NativeCompileJob>& jobs, const std::string& driver) {
    std::string combined;
    bool failed = false;
    // The jobs are read in list order, so the messages come out in the same order whichever job
    // finished first.
    for (const NativeCompileJob& job : jobs) {
        combined += job.output;
        // The output of a successful job, such as its warnings, has been added by now and is kept.
        if (job.status == 0) continue;
        failed = true;
        // A failed job that printed something explains itself. A silent one gets a line of its
        // own: a negative status means the compiler did not start, while status 1 for unit.cpp
        // gives "native compilation of unit.cpp failed".
        if (job.output.empty())
            combined += job.status < 0 ? "error: unable to start the native compiler " + driver + "\n"
                                       : "error: native compilation of " + job.source.filename().string() + " failed\n";
    }
    if (failed) return fail(combined);
    return combined;
}

// Copies the libraries beside a Windows executable, or into a lib folder next to it for other
// targets: for out/app, libx.so goes to out/lib/libx.so. The first failure ends the loop, and
// copies made before it stay.
Result<void> deploy_shared_libraries(const std::vector<fs::path>& libraries, const fs::path& output,
                                     const TargetInfo& target) {
    for (const fs::path& library : libraries) {
        const fs::path folder = target.os == os_windows ? output.parent_path() : output.parent_path() / "lib";
        const fs::path destination = folder / library.filename();
        // Checked before anything is created, because making directories and copying would follow
        // a symbolic link and write somewhere else.
        if (Result<void> unlinked =
                refuse_symbolic_links(destination, "native library output paths must not contain symbolic links");
            !unlinked)
            return fail("error: " + unlinked.error());
        try {
            fs::create_directories(folder);
            // Without overwriting, a second build into the same folder would fail on the copy the
            // first one left.
            fs::copy_file(library, destination, fs::copy_options::overwrite_existing);
        } catch (const std::exception& failure) {
            return fail(std::string("error: unable to deploy native shared library: ") + failure.what());
        }
    }
    return {};
}

// The arguments a program unit's cache key covers: its compile arguments and
// the library folder that lib_cpp headers come from.
struct ProgramKeyParts {
    // Both members are references, so the strings they name must outlive this object;
    // compile_program points them into its setup.
    const std::vector<std::string>& arguments;
    const fs::path& library_folder;
};

// The order of the returned list matters to the callers: first the program units, then the
// scripting units, then the library sources. compile_program uses unit numbers as indices into it
// to mark the units on the program header and to collect the object keys.
std::vector<NativeCompileJob> compile_jobs_for(const GeneratedProgram& input, const NativeBuildSources& sources,
                                               const std::vector<fs::path>& library_sources, const fs::path& build_path,
                                               const std::string& driver, const std::vector<std::string>& scripting,
                                               const ProgramKeyParts& program, bool check_mode) {
    std::vector<std::string> program_arguments = program.arguments;
    program_arguments.insert(program_arguments.end(), {"-I", program.library_folder.string()});
    // In a divided program the first file is the header its units share, so its text goes into
    // each unit's key. An undivided program has no such header: its first file is the program
    // itself.
    const std::string program_header = input.units.empty() ? std::string() : sources.files.front().text;
    const std::string compiler_version = embedded_compiler_version();
    std::vector<NativeCompileJob> jobs;
    for (size_t i = 0; i < sources.units.size(); i++) {
        NativeCompileJob job;
        job.source = sources.units[i];
        job.object = fs::path(sources.units[i]).replace_extension(".o");
        // A check leaves the cache key unset.
        if (check_mode) {
        } else if (i >= sources.program_units) {
            // Scripting units follow the program units, so the index is shifted: with 3 program
            // units, source unit 4 takes scripting_api_units[1].
            job.cache_key = scripting_cache_key(driver, scripting, input.scripting_api_header,
                                                input.scripting_api_units[i - sources.program_units]);
        } else {
            // A divided unit is keyed by the input's text, not by the text in the sources, which
            // use_program_header may be rewriting at the same time.
            const std::string& text = input.units.empty() ? sources.files.front().text : input.units[i];
            job.cache_key = program_cache_key(compiler_version, driver, program_arguments, program_header, text);
            // The key covers the library folder by its path alone. A header in it can change while
            // the key stays the same, so the files that were read have to be checked as well.
            job.checks_read_files = true;
        }
        jobs.push_back(std::move(job));
    }
    // Objects are named by position, not by source name: two sources called util.cpp in different
    // folders become native-library-0.o and native-library-1.o and do not overwrite each other.
    for (size_t k = 0; k < library_sources.size(); k++) {
        NativeCompileJob job;
        job.source = library_sources[k];
        job.object = build_path / ("native-library-" + std::to_string(k) + ".o");
        job.is_native_library = 1;
        jobs.push_back(std::move(job));
    }
    return jobs;
}

// Once the sources hold the texts and the jobs are keyed, the input's texts
// have no reader; a divided program keeps its count of units.
void release_texts(GeneratedProgram& input) {
    // Swapping with an empty temporary gives up the buffer, where clear() would keep its capacity.
    for (std::string* text : {&input.main_text, &input.header_text, &input.scripting_api_header})
        std::string().swap(*text);
    for (std::vector<std::string>* texts : {&input.units, &input.scripting_api_units})
        for (std::string& text : *texts) std::string().swap(text);
}

// The names the link must keep and, for release builds, the functions the
// objects, the library inputs and the runtime libraries let it order.
Result<void> link_symbols(const std::vector<NativeCompileJob>& jobs, const NativeLibraryInputs& libraries,
                          const std::vector<std::string>& runtime, bool debug, LinkInputs& link,
                          std::vector<std::string>& orderable) {
    // The compiled objects are inspected in both modes, since the link needs their required names
    // even when nothing is ordered.
    for (const NativeCompileJob& job : jobs)
        if (Result<void> inspected = inspect_native_symbols(job.object, job.source_functions, link.required, orderable);
            !inspected)
            return inspected;
    // Debug links keep the given order, so the libraries need no inspection.
    if (debug) return {};
    std::vector<fs::path> inputs;
    // A .dll is left out of the inspection only; compile_program still hands it to the linker with
    // the other library inputs.
    for (const fs::path& link_input : libraries.link_inputs)
        if (link_input.extension() != ".dll") inputs.push_back(link_input);
    for (const fs::path& runtime_library : runtime_library_files(runtime)) inputs.push_back(runtime_library);
    for (const fs::path& path : inputs) {
        // Required names found in libraries are dropped with this local: only the job objects add
        // to link.required, while both add to the orderable functions.
        std::vector<std::string> found;
        if (Result<void> inspected = inspect_native_symbols(path, {}, found, orderable); !inspected) return inspected;
    }
    return {};
}

// Links the program (in a random function order for release builds); the
// linker's output goes to `combined`, which a failure carries too.
Result<void> link_program(LinkInputs& link, const std::vector<std::string>& orderable, const fs::path& build_path,
                          const std::string& driver, bool debug, bool console, const TargetInfo& target,
                          std::string& combined) {
    // The order file lies in the build directory and goes away with it. With no orderable function
    // the field stays unset and the link runs without one.
    if (!debug && !orderable.empty()) {
        link.function_order_file = build_path / "function-order.txt";
        std::ofstream order(link.function_order_file, std::ios::binary);
        for (const std::string& name : shuffled_function_order(orderable)) order << name << '\n';
        // The flush brings buffered write errors out here, before the linker could read a
        // shortened list. The stream itself closes at the end of this block, ahead of the link.
        if (!order.flush()) return fail("error: unable to write the transient native function order");
    }
    // The linker maps its output: on a full disk it would die of SIGBUS. The
    // program's own objects are the least the output takes.
    uintmax_t least = 0;
    std::error_code ignored;
    // An object whose size cannot be read adds nothing. Objects of 2 MB and 3 MB make the link ask
    // for at least 5 MB of free space.
    for (const std::string& object : link.objects)
        if (const uintmax_t size = fs::file_size(object, ignored); !ignored) least += size;
    const fs::path folder = link.output.parent_path();
    if (const std::string full = space_shortage(folder, least); !full.empty()) return fail(combined + "error: " + full);
    std::string link_output;
    // The arguments are built anew here, because the output path and the function order file were
    // not yet set when the cache key was computed.
    const int result = run_embedded_compiler(driver, link_arguments(link, debug, console, target), link_output, {});
    combined += link_output;
    if (result == 0) return {};
    // 128 plus the signal number is the usual exit code for a death by signal; where SIGBUS is 7
    // this is 135. It is tested before the linker's own output, so the disk message appears even
    // if the linker printed something.
    if (result == 128 + SIGBUS) return fail(combined + "error: no space left on " + folder.string());
    // The linker's messages are already in the combined text and explain the failure; the lines
    // below serve a linker that said nothing.
    if (!link_output.empty()) return fail(combined);
    return fail(combined + (result < 0 ? "error: unable to start the native linker " + driver
                                       : "error: native linker exited with code " + std::to_string(result)));
}

// What every build of a configuration starts from: the toolchain, the
// lib_cpp inputs, the SDK with its prebuilt files and the compile arguments.
struct NativeSetup {
    std::string driver;
    fs::path library_folder;
    NativeLibraryInputs libraries;
    fs::path cache_root;
    fs::path sdk;
    std::vector<std::string> runtime;
    std::vector<std::string> library_arguments; // without the precompiled header
    // The library arguments followed by the options for the precompiled header, when there is one.
    std::vector<std::string> arguments;
    PrecompiledFiles prebuilt;
    fs::path crypto_unit;
};

// The steps feed one another: classifying the lib_cpp inputs yields the plugin headers the SDK is
// made from, the SDK goes into the compile arguments, and those build the precompiled header. The
// first failure ends the setup. A full build and the reuse of a recorded link both come through
// here, so their configurations are computed from the same fields.
Result<NativeSetup> prepare_native_build(const std::vector<std::string>& lib_cpp, bool debug, bool console,
                                         const std::vector<std::string>& plugins, const TargetInfo& target,
                                         const NativeBuildSettings& settings) {
    NativeSetup setup;
    set_build_threads(settings);
    const fs::path tool_folder = executable_directory();
    const Result<TargetToolchain> toolchain = find_target_toolchain(tool_folder, target);
    if (!toolchain) return fail("error: the native compiler is unavailable: " + toolchain.error());
    setup.driver = toolchain->driver.string();

    setup.library_folder = tool_folder / target_lib_directory_name(target);
    Result<NativeLibraryInputs> classified = classify_lib_cpp_inputs(lib_cpp, setup.library_folder, target);
    if (!classified) return fail(classified.error());
    setup.libraries = std::move(*classified);
    const std::vector<PluginManifest> manifests =
        read_plugin_manifests(plugin_manifest_folders(tool_folder, target_lib_directory_name(target)));
    // Needs the classified libraries, so it cannot move above the classification; a rejected
    // plugin ends the build before the SDK is materialized.
    if (Result<void> checked = check_requested_plugins(plugins, manifests, setup.libraries); !checked)
        return fail(checked.error());

    const Result<fs::path> cache = compiler_cache_root();
    if (!cache) return fail("error: " + cache.error());
    setup.cache_root = *cache;
    const Result<fs::path> sdk =
        materialize_sdk(setup.cache_root, setup.libraries.plugin_include_text, setup.libraries.plugin_headers);
    if (!sdk) return fail("error: unable to materialize internal ZOQ SDK: " + sdk.error());
    setup.sdk = *sdk;

    setup.runtime = runtime_link_arguments(setup.driver, target);
    const CompileSettings compile{
        setup.sdk, debug, console, target, !setup.runtime.empty(), settings.optimization, toolchain->component_id};
    setup.library_arguments = compile_arguments(compile, build_info);
    // Both lists are equal up to here. The header options below go to this one alone, as library
    // sources are compiled without the header.
    setup.arguments = setup.library_arguments;
    // Both modes share the header and the SDK object of the release arguments.
    CompileSettings release = compile;
    release.debug = false;
    // In a release build the library arguments already are the release arguments; only a debug
    // build has to compute them again.
    const Result<PrecompiledFiles> prebuilt = build_precompiled_header(
        setup.driver, setup.sdk, debug ? compile_arguments(release, build_info) : setup.library_arguments, debug,
        shared_start_up_text());
    if (!prebuilt) return fail("error: " + prebuilt.error());
    setup.prebuilt = *prebuilt;
    // Without the prebuilt object the cryptography source is compiled with the program.
    setup.crypto_unit = prebuilt->object.empty() ? setup.sdk / "native" / "crypto" / "monocypher.c" : prebuilt->object;
    // When no header was built the option is missing, and use_program_header takes its absence as
    // the sign to do nothing.
    if (!prebuilt->header.empty())
        setup.arguments.insert(setup.arguments.end(), {"-include-pch", prebuilt->header.string()});
    // The header was built optimised: a debug unit takes it as it is.
    if (!prebuilt->header.empty() && debug)
        setup.arguments.insert(setup.arguments.end(), {"-Xclang", "-fno-validate-pch"});

    // Pruning gets the fingerprint of the current SDK and the toolchain folder, two levels above
    // the driver: /opt/tool/bin/driver gives /opt/tool.
    prune_compiler_cache(setup.cache_root, sdk_fingerprint(), fs::path(setup.driver).parent_path().parent_path());
    return setup;
}

// The program units compiled on the precompiled program header and their arguments.
struct ProgramHeaderUse {
    // Both members stay empty when the program header is not used. The unit numbers are also valid
    // indices into the job list.
    std::vector<std::string> arguments;
    std::vector<size_t> units;
};

// The precompiled program header's use, when it can be built and the build has no lib_cpp inputs: the
// units that share the start that includes the program header. Their texts are those they are compiled as.
ProgramHeaderUse use_program_header(const NativeSetup& setup, const GeneratedProgram& input,
                                    NativeBuildSources& sources) {
    std::vector<std::string> arguments = setup.arguments;
    // This iterator points into the arguments and is invalid once the vector grows, so the header
    // path is replaced through it before the prefix map is appended below.
    const auto sdk_header = std::find(arguments.begin(), arguments.end(), "-include-pch");
    // lib_cpp headers are read from outside the cache: the units' objects
    // check them, a precompiled header could not.
    if (input.units.empty() || !input.lib_cpp.empty() || sdk_header == arguments.end()) return {};
    std::vector<std::string*> texts;
    std::vector<std::string_view> views;
    for (size_t unit = 0; unit < sources.program_units; unit++) {
        // The files also hold the header, so a unit's number is not its file's index and the file
        // is looked up by path. Each unit's path must be among the files. The pointers lead into
        // the sources, so a text replaced through them is the one that gets compiled.
        texts.push_back(&std::find_if(sources.files.begin(), sources.files.end(), [&](const NativeSourceFile& file) {
                             return file.path == sources.units[unit];
                         })->text);
        // The views look into the same strings and are valid only while these stay unchanged,
        // which holds until the loop at the end.
        views.push_back(*texts.back());
    }
    const std::string header_name = program_header_name;
    const std::optional<std::string> start = shared_unit_start(views, header_name);
    if (!start) return {};
    std::vector<std::optional<std::string>> compiled_texts;
    // A unit that cannot use the header yields no text here and is later compiled as it was.
    for (const std::string* text : texts) compiled_texts.push_back(on_program_header(*text, *start, header_name));
    // With no unit to use it, building the header would be wasted work.
    if (std::none_of(compiled_texts.begin(), compiled_texts.end(), [](const auto& text) { return text.has_value(); }))
        return {};
    const fs::path compiled =
        precompiled_program_header(setup.sdk / "program-headers", {setup.driver, arguments, setup.prebuilt.header,
                                                                   *start, header_name, sources.files.front().text});
    // Nothing in the sources has changed up to here, so a header that could not be built just
    // leaves the units to the ordinary compile.
    if (compiled.empty()) return {};
    *(sdk_header + 1) = compiled.string();
    // Debug information names the header's texts as it names the unit's
    // folder, whatever configuration keyed them.
    arguments.push_back("-fdebug-prefix-map=" + fs::path(compiled).replace_extension().string() + "=zoq-build/" +
                        fs::path(header_name).stem().string());
    ProgramHeaderUse use{std::move(arguments), {}};
    // Only now are the texts replaced. Every unit changed here is also listed in the result,
    // because its new text needs the header's arguments to compile.
    for (size_t unit = 0; unit < texts.size(); unit++) {
        if (!compiled_texts[unit]) continue;
        *texts[unit] = std::move(*compiled_texts[unit]);
        use.units.push_back(unit);
    }
    return use;
}

// The digest of what a program's object and link keys cover beside its
// texts; empty when the build has lib_cpp inputs, which they cover by content.
std::string linked_configuration(const NativeSetup& setup, bool debug, bool console, const TargetInfo& target) {
    const NativeLibraryInputs& libraries = setup.libraries;
    // With an empty digest compile_program records no object keys, and reuse_recorded_link refuses
    // the record.
    if (!libraries.sources.empty() || !libraries.link_inputs.empty()) return "";
    std::vector<std::string> pieces = {"zoq linked program 1",
                                       embedded_compiler_version(),
                                       setup.driver,
                                       setup.library_folder.string(),
                                       libraries.include_text,
                                       setup.crypto_unit.string(),
                                       setup.prebuilt.sdk_object.string(),
                                       debug ? "debug" : "release",
                                       console ? "console" : "window",
                                       target_name(target)};
    for (const auto* list : {&setup.arguments, &setup.runtime}) {
        // The count keeps the two lists apart in the digest. Lists {a, b} and {c} give 2 a b 1 c,
        // while {a} and {b, c} give 1 a 2 b c; without counts both would read a b c. The shared
        // libraries come last and need none.
        pieces.push_back(std::to_string(list->size()));
        pieces.insert(pieces.end(), list->begin(), list->end());
    }
    for (const fs::path& library : libraries.shared_libraries) pieces.push_back(library.string());
    return generation_key(std::vector<std::string_view>(pieces.begin(), pieces.end()));
}

// Uses up the input: its texts are released halfway through. `linked` may be null. In check mode
// the result is the compilers' output, and neither the output path nor the record is filled.
Result<std::string> compile_program(GeneratedProgram& input, const std::string& output_text, bool debug, bool console,
                                    const std::vector<std::string>& plugins, const TargetInfo& target,
                                    const NativeBuildSettings& settings, bool check_mode, LinkedProgramRecord* linked) {
    // A bare name such as app has no parent folder until it is made absolute, and the library
    // folder and the disk space check are derived from that parent.
    const fs::path output = fs::absolute(output_text);
    // Reset first, so that a build that fails later leaves an empty record instead of a stale one.
    if (linked) *linked = {};
    Result<NativeSetup> prepared = prepare_native_build(input.lib_cpp, debug, console, plugins, target, settings);
    if (!prepared) return fail(prepared.error());
    const NativeSetup& setup = *prepared;
    const std::string& driver = setup.driver;
    const NativeLibraryInputs& libraries = setup.libraries;

    // A local object, so each return below, and an exception too, removes the build directory.
    BuildDirectory directory;
    // Process 4711 uses build-4711-0 for its first build and build-4711-1 for the next.
    const fs::path build_path = setup.cache_root / ("build-" + std::to_string(::getpid()) + "-" +
                                                    std::to_string(native_build_counter.fetch_add(1)));
    std::error_code create_error;
    fs::create_directories(build_path, create_error);
    if (create_error) return fail("error: unable to create " + build_path.string() + ": " + create_error.message());
    directory.path = build_path;

    NativeBuildSources sources = native_build_sources(input, build_path, libraries.include_text, !check_mode,
                                                      input.keep_cpp ? output.parent_path() : fs::path());
    // Written before the compile, so the copies are there to read even when the program does not
    // compile.
    if (input.keep_cpp)
        if (Result<void> copied = write_inspection_copies(input, sources, output.parent_path()); !copied)
            return fail(copied.error());

    const std::vector<std::string> scripting = scripting_arguments(setup.arguments);
    std::vector<NativeCompileJob> jobs;
    ProgramHeaderUse header;
    // The keys read the input's texts and the program header's, which the header's build leaves as they are.
    run_beside(
        [&] {
            // This task and the next can overlap without a lock. This one reads the input's units
            // and the first file; the other rewrites unit texts in the sources. For an undivided
            // program, whose first file is its unit, the other returns before it changes anything.
            jobs = compile_jobs_for(input, sources, libraries.sources, build_path, driver, scripting,
                                    {setup.arguments, setup.library_folder}, check_mode);
        },
        [&] {
            if (!check_mode) header = use_program_header(setup, input, sources);
        });
    // Has to wait for both tasks, since one fills the job list and the other the unit numbers.
    for (size_t unit : header.units) jobs[unit].on_program_header = true;
    const std::vector<std::string>& header_arguments = header.arguments;
    release_texts(input);
    // The headers' compiles ran on this thread: what they freed goes back to
    // the system rather than wait in this thread's heap through the units'.
    ::malloc_trim(0);

    // sysconf gives -1 when the number is unknown; one processor is assumed then.
    const long processors = ::sysconf(_SC_NPROCESSORS_ONLN);
    const uint32_t threads =
        compile_thread_count(settings.jobs, processors > 0 ? uint32_t(processors) : 1, jobs.size());
    const uint32_t parsing = parsing_at_once(threads);
    // The setting is in MiB, and the shift by 20 turns it into bytes. The cast comes first so that
    // it is done in 64 bits: 4096 gives 4294967296, which 32 bits cannot hold.
    MemoryBudget front_ends(uint64_t(settings.memory_per_job) << 20, machine_available_memory(), parsing);
    std::atomic<uint64_t> job_index{0};
    const fs::path scripting_objects = setup.sdk / "scripting-objects", program_objects = setup.sdk / "program-objects";
    const std::vector<fs::path> content_named = {setup.sdk, fs::path(driver).parent_path().parent_path()};
    // The order is a list of its own, so the jobs keep their places, on which the unit numbers,
    // the message order and the link order depend.
    const std::vector<size_t> order = compile_order(jobs.size(), sources.program_units, parsing);
    const CompileWorkerContext context{
        job_index,     jobs,   setup.library_arguments, setup.arguments,   header_arguments,
        scripting,     input,  setup.library_folder,    scripting_objects, program_objects,
        content_named, driver, sources.files,           check_mode,        &front_ends,
        order};
    run_compile_workers(context, threads);

    Result<std::string> compiled = job_outputs(jobs, driver);
    // A failed compile and a check both end here, before any object is read.
    if (!compiled || check_mode) return compiled;
    std::string combined = std::move(*compiled);

    LinkInputs link;
    std::vector<std::string> orderable;
    // Fills link.required, which belongs to the link inputs the key below is computed from, so it
    // cannot come after the key.
    if (Result<void> symbols = link_symbols(jobs, libraries, setup.runtime, debug, link, orderable); !symbols)
        return fail(combined + symbols.error());
    for (const NativeCompileJob& job : jobs) link.objects.push_back(job.object.string());
    if (!setup.prebuilt.sdk_object.empty()) link.objects.push_back(setup.prebuilt.sdk_object.string());
    for (const fs::path& path : libraries.link_inputs) link.library_inputs.push_back(path.string());
    link.runtime_arguments = setup.runtime;
    link.crypto_unit = setup.crypto_unit;
    // An unchanged link is not run again: its executable comes from the cache.
    const std::string link_key = link_cache_key(link_arguments(link, debug, console, target), content_named);
    const fs::path program_links = setup.sdk / "program-links";
    // Set after the key is computed, so the key does not depend on where the executable goes.
    link.output = output;
    // On a hit the collected orderable functions go unused: the cached executable keeps the
    // function order it was once linked with.
    if (!reuse_linked_output(program_links, link_key, output)) {
        if (Result<void> made = link_program(link, orderable, build_path, driver, debug, console, target, combined);
            !made)
            return fail(made.error());
        // Reached only after a successful link, so a failed one is not stored.
        store_linked_output(program_links, link_key, output);
    }
    // Needed after a reused link too, because the shared libraries are separate files beside the
    // executable.
    if (Result<void> deployed = deploy_shared_libraries(libraries.shared_libraries, output, target); !deployed)
        return fail(deployed.error());
    // A build with inspection copies is not recorded: reusing its link would skip writing them.
    if (linked && !link_key.empty() && !input.keep_cpp) {
        *linked = {linked_configuration(setup, debug, console, target), {}, link_key};
        // Only the program units' keys are recorded: with 3 program units among 5 jobs the record
        // gets 3 keys. An empty configuration gets none.
        for (size_t i = 0; i < sources.program_units && !linked->configuration.empty(); i++)
            linked->object_keys.push_back(jobs[i].cache_key);
    }
    return combined;
}

// A link of the same configuration and objects, found by its record: the
// program objects' read files are unchanged and the cache holds the link.
bool reuse_recorded_link(const LinkedProgramRecord& record, const std::vector<std::string>& lib_cpp,
                         const fs::path& output, bool debug, bool console, const std::vector<std::string>& plugins,
                         const TargetInfo& target, const NativeBuildSettings& settings) {
    // The setup is repeated because the record can only be compared with the toolchain, SDK and
    // arguments as they are now.
    const Result<NativeSetup> setup = prepare_native_build(lib_cpp, debug, console, plugins, target, settings);
    // The test for an empty configuration is needed on its own: two builds with lib_cpp inputs
    // both have an empty digest and would otherwise compare as equal.
    if (!setup || record.configuration.empty() ||
        record.configuration != linked_configuration(*setup, debug, console, target))
        return false;
    const fs::path program_objects = setup->sdk / "program-objects";
    std::error_code error;
    for (const std::string& key : record.object_keys) {
        const fs::path cached = program_objects / (key + ".o");
        // symlink_status does not follow links, so a symbolic link in an object's place is
        // refused. A missing object is no regular file either, which covers the error code that is
        // not looked at.
        if (!fs::is_regular_file(fs::symlink_status(cached, error)) || !read_files_unchanged(cached)) return false;
    }
    // Comes after the checks of all recorded objects, so a refused record has not touched the
    // output.
    if (!reuse_linked_output(setup->sdk / "program-links", record.link_key, output)) return false;
    // The objects stay in the cache as long as the link they make.
    for (const std::string& key : record.object_keys)
        fs::last_write_time(program_objects / (key + ".o"), fs::file_time_type::clock::now(), error);
    // The executable is in place by now, so a false from here does not mean that the output is
    // unchanged.
    return static_cast<bool>(deploy_shared_libraries(setup->libraries.shared_libraries, output, target));
}

// The edge of the native build: exceptions of the libraries become failures.
Result<std::string> build_native(GeneratedProgram& input, const std::string& output, bool debug, bool console,
                                 const std::vector<std::string>& plugins, const TargetInfo& target,
                                 const NativeBuildSettings& settings, bool check_mode,
                                 LinkedProgramRecord* linked = nullptr) {
    try {
        return compile_program(input, output, debug, console, plugins, target, settings, check_mode, linked);
    } catch (const std::exception& failure) {
        // Unwinding has destroyed the locals of compile_program before this runs, so the build
        // directory has been cleaned up here as well.
        return fail(std::string("error: ") + failure.what());
    }
}

} // namespace

void set_build_threads(const NativeBuildSettings& settings) {
    set_thread_budget(settings.jobs);
    set_low_thread_priority(settings.low_priority);
}

// The input is taken by value because the build empties its texts; a caller that still needs them
// passes a copy.
Result<std::string> CompileProgram(GeneratedProgram input, const std::string& output, bool debug, bool console,
                                   const std::vector<std::string>& plugins, const TargetInfo& target,
                                   const NativeBuildSettings& settings, LinkedProgramRecord* linked) {
    return build_native(input, output, debug, console, plugins, target, settings, false, linked);
}

bool ReuseLinkedProgram(const LinkedProgramRecord& record, const std::vector<std::string>& lib_cpp,
                        const std::string& output, bool debug, bool console, const std::vector<std::string>& plugins,
                        const TargetInfo& target, const NativeBuildSettings& settings) {
    // An exception counts as "not reusable", the same answer as a record that does not match, so
    // the caller learns no reason.
    try {
        return reuse_recorded_link(record, lib_cpp, fs::absolute(output), debug, console, plugins, target, settings);
    } catch (const std::exception&) {
        return false;
    }
}

// Runs a check-only build: the program is compiled with the debug arguments and not linked, and
// the result is the compilers' output or their failure.
Result<std::string> select_cache_directory(const GeneratedProgram& input, bool console,
                                           const std::vector<std::string>& plugins, const TargetInfo& target,
                                           const NativeBuildSettings& settings) {
    // The build releases the texts of what it is given, so it works on a copy and the caller's
    // input stays whole.
    GeneratedProgram copy = input;
    // Switched off so that no inspection copies land in the cache root, which is the output's
    // folder here. Clearing lib_cpp keeps library sources out of the check.
    copy.keep_cpp = false;
    copy.lib_cpp.clear();
    const Result<fs::path> cache_root = compiler_cache_root();
    if (!cache_root) return fail("error: " + cache_root.error());
    // The path only supplies a parent folder: check mode returns before the link, so no check.exe
    // is written.
    return build_native(copy, (*cache_root / "check.exe").string(), true, console, plugins, target, settings, true);
}

} // namespace Linker

} // namespace ZOQ::Compiler
