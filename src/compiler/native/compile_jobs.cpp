#include "native/compile_jobs.h"

#include "native/embedded_compiler.h"

#include <fstream>
#include <functional>
#include <thread>
#include <unistd.h>

namespace ZOQ::Compiler {

namespace fs = std::filesystem;

namespace {

// Names the temporary copies of cached objects apart across the builds and
// threads of this process; the process id keeps processes apart.
std::atomic<uint64_t> cache_store_counter{0};

std::vector<std::string> command_line(const CompileWorkerContext& context, const NativeCompileJob& job) {
    std::vector<std::string> line = job.is_native_library   ? context.library_arguments
                                    : job.cache_key.empty() ? context.program_arguments
                                                            : context.scripting_arguments;
    if (job.is_native_library && job.source.extension() == ".c") {
        for (std::string& argument : line)
            if (argument == "-std=c++20") {
                argument = "-std=c17";
                break;
            }
        line.insert(line.end(), {"-x", "c"});
    }
    if (!context.input.lib_cpp.empty()) line.insert(line.end(), {"-I", context.library_folder.string()});
    return line;
}

// A cached object comes with the source functions of the compile that
// stored it, so that a build served from the cache links like the first.
fs::path functions_file(const fs::path& cached) { return fs::path(cached).replace_extension(".functions"); }

bool copy_from_cache(const fs::path& cached, NativeCompileJob& job) {
    std::error_code error;
    if (!fs::is_regular_file(fs::symlink_status(cached, error))) return false;
    std::ifstream list(functions_file(cached), std::ios::binary);
    if (!list || !fs::copy_file(cached, job.object, fs::copy_options::overwrite_existing, error)) return false;
    job.source_functions.clear();
    for (std::string name; std::getline(list, name);) job.source_functions.push_back(name);
    return true;
}

bool store_file(const fs::path& destination, const std::function<bool(const fs::path&)>& write) {
    const fs::path temporary = destination.string() + "." + std::to_string(::getpid()) + "-" +
                               std::to_string(cache_store_counter.fetch_add(1)) + ".tmp";
    std::error_code error;
    if (write(temporary)) {
        fs::rename(temporary, destination, error);
        if (!error) return true;
    }
    fs::remove(temporary, error);
    return false;
}

void store_in_cache(const fs::path& folder, const fs::path& cached, const NativeCompileJob& job) {
    std::error_code error;
    fs::create_directory(folder, error);
    if (fs::is_symlink(fs::symlink_status(folder, error))) return;
    const bool listed = store_file(functions_file(cached), [&](const fs::path& temporary) {
        std::ofstream out(temporary, std::ios::binary);
        for (const std::string& name : job.source_functions) out << name << '\n';
        return static_cast<bool>(out.flush());
    });
    if (!listed) return;
    store_file(cached, [&](const fs::path& temporary) {
        std::error_code copy_error;
        return fs::copy_file(job.object, temporary, fs::copy_options::overwrite_existing, copy_error);
    });
}

void run_job(const CompileWorkerContext& context, NativeCompileJob& job) {
    std::vector<std::string> line = command_line(context, job);
    const fs::path cached = context.scripting_objects / (job.cache_key + ".o");
    if (!job.cache_key.empty() && copy_from_cache(cached, job)) {
        job.status = 0;
        return;
    }
    if (context.check_mode)
        line.insert(line.end(), {"-fsyntax-only", "-ferror-limit=0", job.source.string()});
    else
        line.insert(line.end(), {"-c", job.source.string(), "-o", job.object.string()});
    job.output.clear();
    job.source_functions.clear();
    job.status = run_embedded_compiler(context.driver, line, job.output, context.sources,
                                       job.is_native_library ? nullptr : &job.source_functions);
    if (job.status == 0 && !job.cache_key.empty()) store_in_cache(context.scripting_objects, cached, job);
}

} // namespace

void compile_units_worker(const CompileWorkerContext& context) {
    for (;;) {
        const uint64_t index = context.job_index.fetch_add(1);
        if (index >= context.jobs.size()) return;
        run_job(context, context.jobs[index]);
    }
}

void run_compile_workers(const CompileWorkerContext& context, uint32_t threads) {
    std::vector<std::thread> workers;
    for (uint32_t i = 1; i < threads; i++) workers.emplace_back(compile_units_worker, std::cref(context));
    compile_units_worker(context);
    for (std::thread& worker : workers) worker.join();
}

uint32_t compile_thread_count(uint32_t jobs_setting, uint32_t processors, size_t job_count) {
    uint32_t threads = jobs_setting != 0 ? jobs_setting : processors < 4 ? 1 : 2;
    if (threads > job_count) threads = static_cast<uint32_t>(job_count);
    return threads;
}

} // namespace ZOQ::Compiler
