#include "native/compile_jobs.h"

#include "native/cache_store.h"
#include "native/embedded_compiler.h"
#include "native/part_cache.h"
#include "native/thread_budget.h"

#include <Poco/DigestEngine.h>
#include <Poco/SHA2Engine.h>

#include <malloc.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <mutex>
#include <numeric>
#include <optional>
#include <thread>
#include <utility>

namespace ZOQ::Compiler {

namespace fs = std::filesystem;

namespace {

std::vector<std::string> command_line(const CompileWorkerContext& context, const NativeCompileJob& job) {
    const bool scripting = !job.cache_key.empty() && !job.checks_read_files;
    std::vector<std::string> line = job.is_native_library   ? context.library_arguments
                                    : scripting             ? context.scripting_arguments
                                    : job.on_program_header ? context.program_header_arguments
                                                            : context.program_arguments;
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
// stored it, so that a build served from the cache links like the first; a
// program unit's also with the files that compile read.
fs::path functions_file(const fs::path& cached) { return fs::path(cached).replace_extension(".functions"); }
fs::path read_files_file(const fs::path& cached) { return fs::path(cached).replace_extension(".inputs"); }

// The SHA-256 digest of a file's content, empty when it cannot be read.
std::string file_digest(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return "";
    Poco::SHA2Engine digest(Poco::SHA2Engine::SHA_256);
    char buffer[65536];
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) digest.update(buffer, unsigned(in.gcount()));
    if (in.bad()) return "";
    return Poco::DigestEngine::digestToHex(digest.digest());
}

} // namespace

// Every line "<digest> <path>" still holds.
bool read_files_unchanged(const fs::path& cached) {
    std::ifstream list(read_files_file(cached), std::ios::binary);
    if (!list) return false;
    for (std::string line; std::getline(list, line);) {
        const size_t space = line.find(' ');
        if (space == std::string::npos || file_digest(line.substr(space + 1)) != line.substr(0, space)) return false;
    }
    return !list.bad();
}

namespace {

bool copy_from_cache(const fs::path& cached, NativeCompileJob& job) {
    std::error_code error;
    if (!fs::is_regular_file(fs::symlink_status(cached, error))) return false;
    if (job.checks_read_files && !read_files_unchanged(cached)) return false;
    std::ifstream list(functions_file(cached), std::ios::binary);
    if (!list || !fs::copy_file(cached, job.object, fs::copy_options::overwrite_existing, error)) return false;
    job.source_functions.clear();
    for (std::string name; std::getline(list, name);) job.source_functions.push_back(name);
    if (job.checks_read_files) // the most recently used program objects stay in the cache
        fs::last_write_time(cached, fs::file_time_type::clock::now(), error);
    return true;
}

bool store_lines(const fs::path& destination, const std::vector<std::string>& lines) {
    return store_cache_file(destination, [&](const fs::path& temporary) {
        std::ofstream out(temporary, std::ios::binary);
        for (const std::string& line : lines) out << line << '\n';
        return static_cast<bool>(out.flush());
    });
}

bool below(const fs::path& path, const fs::path& folder) {
    const fs::path relative = path.lexically_relative(folder);
    return !relative.empty() && *relative.begin() != "..";
}

// "<digest> <path>" for each file read that neither the build's in-memory
// sources nor a content-named folder hold; nothing when one cannot be read.
std::optional<std::vector<std::string>> read_file_lines(const CompileWorkerContext& context,
                                                        const std::vector<std::string>& read_files) {
    std::vector<std::string> lines;
    for (const std::string& name : read_files) {
        const fs::path path = fs::absolute(name).lexically_normal();
        if (std::any_of(context.sources.begin(), context.sources.end(),
                        [&](const NativeSourceFile& source) { return fs::path(source.path) == path; }) ||
            std::any_of(context.content_named_folders.begin(), context.content_named_folders.end(),
                        [&](const fs::path& folder) { return below(path, folder); }))
            continue;
        const std::string digest = file_digest(path);
        if (digest.empty() || path.string().find('\n') != std::string::npos) return std::nullopt;
        lines.push_back(digest + " " + path.string());
    }
    return lines;
}

// The object goes in last: an entry whose object is there is complete.
void store_in_cache(const CompileWorkerContext& context, const fs::path& cached, const NativeCompileJob& job,
                    const std::vector<std::string>& read_files) {
    std::error_code error;
    const fs::path folder = cached.parent_path();
    fs::create_directory(folder, error);
    if (fs::is_symlink(fs::symlink_status(folder, error))) return;
    if (job.checks_read_files) {
        const std::optional<std::vector<std::string>> lines = read_file_lines(context, read_files);
        if (!lines || !store_lines(read_files_file(cached), *lines)) return;
    }
    if (!store_lines(functions_file(cached), job.source_functions)) return;
    store_cache_file(cached, [&](const fs::path& temporary) {
        std::error_code copy_error;
        return fs::copy_file(job.object, temporary, fs::copy_options::overwrite_existing, copy_error);
    });
}

// A program unit's parts are kept beside its objects, under the compile's
// arguments (without its input and output) and compiler. A unit compiled on
// the program header also keeps its records there, named without the program
// header's arguments, so that an edit that leaves the header finds them; so
// does the single unit of a program without lib_cpp inputs (whose headers
// the records could not follow), named by all its arguments.
PartCache part_cache(const CompileWorkerContext& context, const std::vector<std::string>& arguments,
                     const NativeCompileJob& job) {
    Poco::SHA2Engine digest(Poco::SHA2Engine::SHA_256), records(Poco::SHA2Engine::SHA_256);
    for (const std::string& text : {embedded_compiler_version(), context.driver}) {
        digest.update(text + '\n');
        records.update(text + '\n');
    }
    const auto header = std::find(arguments.begin(), arguments.end(), "-include-pch");
    const std::string compiled_header =
        header != arguments.end() && header + 1 != arguments.end() ? fs::path(*(header + 1)).stem().string() : "";
    for (const std::string& argument : arguments) {
        digest.update(argument + '\n');
        if (compiled_header.empty() || argument.find(compiled_header) == std::string::npos)
            records.update(argument + '\n');
    }
    const std::string configuration = Poco::DigestEngine::digestToHex(digest.digest());
    const bool single_unit = context.input.units.empty() && context.input.lib_cpp.empty();
    return {context.program_objects.parent_path() / "program-parts", configuration,
            job.on_program_header && !compiled_header.empty() ? Poco::DigestEngine::digestToHex(records.digest())
            : single_unit                                     ? configuration
                                                              : ""};
}

bool is_job_source(const CompileWorkerContext& context, const NativeSourceFile& file) {
    return std::any_of(context.jobs.begin(), context.jobs.end(),
                       [&](const NativeCompileJob& job) { return job.source == fs::path(file.path); });
}

std::vector<const NativeSourceFile*> job_files(const CompileWorkerContext& context, const NativeCompileJob& job) {
    std::vector<const NativeSourceFile*> files;
    for (const NativeSourceFile& file : context.sources)
        if (fs::path(file.path) == job.source || !is_job_source(context, file)) files.push_back(&file);
    return files;
}

void run_job(const CompileWorkerContext& context, NativeCompileJob& job, std::function<void()> front_end_done,
             std::function<void(double)> part_done) {
    std::vector<std::string> line = command_line(context, job);
    const fs::path cached =
        (job.checks_read_files ? context.program_objects : context.scripting_objects) / (job.cache_key + ".o");
    if (!job.cache_key.empty() && copy_from_cache(cached, job)) {
        job.status = 0;
        return;
    }
    PartCache parts = part_cache(context, line, job);
    if (context.check_mode)
        line.insert(line.end(), {"-fsyntax-only", "-ferror-limit=0", job.source.string()});
    else
        line.insert(line.end(), {"-c", job.source.string(), "-o", job.object.string()});
    job.output.clear();
    job.source_functions.clear();
    std::vector<std::string> read_files;
    // A program unit's compile tells when its text is parsed.
    const FrontEndShare share(context.front_ends, std::move(front_end_done), std::move(part_done),
                              job.checks_read_files && !context.check_mode);
    job.status = run_embedded_compiler_on(context.driver, line, job.output, job_files(context, job),
                                          job.is_native_library ? nullptr : &job.source_functions,
                                          job.checks_read_files ? &read_files : nullptr,
                                          job.checks_read_files && !context.check_mode ? &parts : nullptr);
    if (job.status == 0 && !job.cache_key.empty()) store_in_cache(context, cached, job, read_files);
}

// The job taken `taken`-th.
size_t job_at(const CompileWorkerContext& context, uint64_t taken) {
    return context.order.empty() ? size_t(taken) : context.order[taken];
}

// What a unit's compile adds at most to the build's memory, per byte of its
// text: its front end's syntax tree and module, then its parts' modules
// (about 550 MB for a generated unit of 5.2 MB).
constexpr uint64_t unit_bytes_per_text_byte = 100;

// The in-memory source of a job, if it has one.
NativeSourceFile* job_source(const CompileWorkerContext& context, const NativeCompileJob& job) {
    const auto source = std::find_if(context.sources.begin(), context.sources.end(),
                                     [&](const NativeSourceFile& file) { return fs::path(file.path) == job.source; });
    return source != context.sources.end() ? &*source : nullptr;
}

// The compile workers of one build, each a chain of jobs taken by index.
// Once a unit's front end is done its chain may be handed on: the next job
// starts on a thread of the build's budget while the unit's record, split
// and parts go on on this thread, which then leaves the chain. No more
// front ends than workers run at once, and a chain is handed on only by the
// one unit past its front end (one unit's parts take the budget's threads,
// so a second's beside them would only hold their memory longer), and only
// while the memory budget has room, beside what the build holds, for the
// rest of its compile, the next front end and what the running front ends
// are still to take. What does not fit at the front end's end is asked
// again as each of the unit's parts ends, with less of the unit to come.
class CompileChains {
public:
    explicit CompileChains(const CompileWorkerContext& context) : context(context) {
        for (const NativeCompileJob& job : context.jobs) {
            const NativeSourceFile* source = job_source(context, job);
            text_sizes.push_back(source ? source->text.size() : 0);
        }
    }
    ~CompileChains() { join(); }
    CompileChains(const CompileChains&) = delete;
    CompileChains& operator=(const CompileChains&) = delete;

    void run();
    // Only a running chain starts another: once none is left to join, none runs.
    void join();

private:
    struct Unit {
        bool past_front_end = false, handed_on = false;
    };
    void offer_hand_on(uint64_t index, Unit& unit, double rest);
    bool hand_on(uint64_t index, double rest);

    const CompileWorkerContext& context;
    std::vector<uint64_t> text_sizes; // of the jobs' sources, which are freed as they are compiled
    std::mutex deciding;              // guards the units' states and past_front_end
    uint32_t past_front_end = 0;      // units in their record, split or parts
    std::mutex mutex;
    std::vector<std::thread> started;
};

void CompileChains::run() {
    for (;;) {
        const uint64_t taken = context.job_index.fetch_add(1);
        if (taken >= context.jobs.size()) return;
        const size_t index = job_at(context, taken);
        Unit unit;
        run_job(
            context, context.jobs[index], [&] { offer_hand_on(index, unit, 1); },
            [&](double rest) { offer_hand_on(index, unit, rest); });
        if (NativeSourceFile* source = job_source(context, context.jobs[index])) std::string().swap(source->text);
        {
            const std::lock_guard<std::mutex> lock(deciding);
            if (unit.past_front_end) --past_front_end;
        }
        ::malloc_trim(0); // what the unit's threads freed is not kept for the next
        if (unit.handed_on) return;
    }
}

// `rest`: the fraction of the unit's compile still to come.
void CompileChains::offer_hand_on(uint64_t index, Unit& unit, double rest) {
    const std::lock_guard<std::mutex> lock(deciding);
    if (!std::exchange(unit.past_front_end, true)) ++past_front_end;
    if (!unit.handed_on && past_front_end == 1) unit.handed_on = hand_on(index, rest);
}

bool CompileChains::hand_on(uint64_t index, double rest) {
    const uint64_t taken = context.job_index.load();
    if (taken >= context.jobs.size()) return false;
    const size_t next = job_at(context, taken);
    // The front ends running now still grow; each is taken as large as the next.
    const uint64_t running = context.front_ends ? context.front_ends->counts().holding : 0;
    const uint64_t added =
        (uint64_t(rest * double(text_sizes[index])) + (1 + running) * text_sizes[next]) * unit_bytes_per_text_byte;
    if ((context.front_ends && !context.front_ends->fits_beside(added)) || take_threads(1) == 0) return false;
    const std::lock_guard<std::mutex> lock(mutex);
    started.push_back(start_thread([this] {
        run();
        give_back_threads(1);
    }));
    return true;
}

void CompileChains::join() { join_started(mutex, started); }

} // namespace

void run_compile_workers(const CompileWorkerContext& context, uint32_t threads) {
    run_at_build_priority([&] {
        CompileChains chains(context);
        run_on_threads(threads, [&] { chains.run(); });
    });
}

std::vector<size_t> compile_order(size_t jobs, size_t program_units, uint32_t parsing) {
    std::vector<size_t> order(jobs);
    std::iota(order.begin(), order.end(), size_t(0));
    if (parsing <= 1 && program_units >= 2 && program_units <= jobs)
        std::rotate(order.begin(), order.begin() + 1, order.begin() + ptrdiff_t(program_units));
    return order;
}

uint32_t compile_thread_count(uint32_t jobs_setting, uint32_t processors, size_t job_count) {
    uint32_t threads = jobs_setting != 0 ? jobs_setting : processors < 4 ? 1 : processors < 12 ? 2 : 3;
    if (threads > job_count) threads = static_cast<uint32_t>(job_count);
    return threads;
}

uint32_t parsing_at_once(uint32_t compile_threads) { return std::max<uint32_t>(1, (compile_threads + 1) / 2); }

} // namespace ZOQ::Compiler
