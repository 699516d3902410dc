#pragma once

#include "native/memory_budget.h"
#include "native/native_build_input.h"
#include "native/native_source_file.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace ZOQ::Compiler {

// Shared by the workers of one build; only the index and each worker's own
// job record and source text are written while they run.
struct CompileWorkerContext {
    std::atomic<uint64_t>& job_index;
    std::vector<NativeCompileJob>& jobs;
    const std::vector<std::string>& library_arguments; // without the precompiled header
    const std::vector<std::string>& program_arguments;
    const std::vector<std::string>& program_header_arguments; // on the precompiled program header
    const std::vector<std::string>& scripting_arguments;
    const Linker::GeneratedProgram& input;
    const std::filesystem::path& library_folder;
    const std::filesystem::path& scripting_objects;
    const std::filesystem::path& program_objects;
    // Folders named by their content (the SDK, the toolchain): the cache keys
    // cover the files below them.
    const std::vector<std::filesystem::path>& content_named_folders;
    const std::string& driver;
    // Each compile reads the files that are no job's source and its own,
    // whose text is freed once its job is done.
    std::vector<NativeSourceFile>& sources;
    bool check_mode = false;
    MemoryBudget* front_ends = nullptr; // each compile holds a share of it while its front end runs
    std::vector<size_t> order = {};     // the jobs in the order they are taken, by index; empty: as they stand
};

// A cached program object, "<key>.o": the files its compile read, beside
// it, are unchanged.
bool read_files_unchanged(const std::filesystem::path& cached);

// Runs `threads` workers, each taking jobs by index until none is left, on
// the calling thread and on as many more threads as the thread budget
// allows, and joins them all; results stay in the job records. A worker's
// next front end starts beside its unit's parts when the budget has a
// thread for it. A program unit's front end waits while half the workers
// (at least one) have front ends that still parse their units' texts.
void run_compile_workers(const CompileWorkerContext& context, uint32_t threads);

// The order the jobs are taken in, by index: as they stand, but when one
// unit parses at a time (`parsing`), a divided program's first unit (of
// `program_units`, the first jobs) after the other units. It holds no script
// definitions and its parts take the least time: the build then ends with
// the shortest of the units' parts, which run with no other unit beside
// them. When two or more parse at once, its front end, the longest, starts
// first, beside another unit's, and the later front ends follow theirs.
std::vector<size_t> compile_order(size_t jobs, size_t program_units, uint32_t parsing);

// The number of compile threads: the setting, or by default one on machines
// with fewer than four processors, two with fewer than twelve and three
// otherwise; never above the jobs.
uint32_t compile_thread_count(uint32_t jobs_setting, uint32_t processors, size_t job_count);

// How many program units' front ends parse their texts at once on that many
// compile threads: half of them, rounded up, so that three threads parse two
// units while the third unit's parts take the other threads.
uint32_t parsing_at_once(uint32_t compile_threads);

} // namespace ZOQ::Compiler
