#include "native/compile_jobs.h"
#include "native/memory_budget.h"
#include "native/thread_budget.h"

#include "support/scratch_directory.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <mutex>
#include <thread>

namespace ZOQ::Compiler {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

const std::string driver = "/nonexistent/bin/x86_64-linux-gnu-clang++";
const std::string annotate = "__attribute__((used, retain, annotate(\"zoq.source_function\")))";

// One build's worth of jobs over in-memory units, run by the compile workers.
struct JobBench {
    ScratchDirectory scratch;
    std::vector<NativeSourceFile> sources;
    std::vector<NativeCompileJob> jobs;
    std::vector<std::string> library_arguments = {"-O0", "-std=c++20"};
    std::vector<std::string> program_arguments = {"-O0", "-std=c++20"};
    std::vector<std::string> scripting_arguments = {"-O0", "-std=c++20"};
    Linker::GeneratedProgram input;
    fs::path library_folder = scratch / "lib_linux";
    fs::path scripting_objects = scratch / "sdk" / "scripting-objects";
    fs::path program_objects = scratch / "sdk" / "program-objects";
    std::vector<fs::path> content_named_folders = {scratch / "sdk"};
    MemoryBudget* front_ends = nullptr;
    std::vector<size_t> order;

    JobBench() { fs::create_directories(scripting_objects.parent_path()); }

    NativeCompileJob& unit(const std::string& name, const std::string& text, const std::string& cache_key = "") {
        sources.push_back({(scratch / name).string(), text, false});
        NativeCompileJob job;
        job.source = sources.back().path;
        job.object = fs::path(job.source).replace_extension(".o");
        job.cache_key = cache_key;
        jobs.push_back(job);
        return jobs.back();
    }

    void run(uint32_t threads, bool check_mode = false) {
        std::atomic<uint64_t> index{0};
        const std::string driver_path = driver;
        const CompileWorkerContext context{index,
                                           jobs,
                                           library_arguments,
                                           program_arguments,
                                           program_arguments,
                                           scripting_arguments,
                                           input,
                                           library_folder,
                                           scripting_objects,
                                           program_objects,
                                           content_named_folders,
                                           driver_path,
                                           sources,
                                           check_mode,
                                           front_ends,
                                           order};
        run_compile_workers(context, threads);
        EXPECT_EQ(index.load(), jobs.size() + threads);
    }
};

TEST(CompileJobs, EightJobsOnTwoThreadsAndAFailingMiddleJob) {
    JobBench bench;
    // Debug options with "-mllvm", which every compile hands to LLVM's process-wide parser.
    bench.program_arguments = {"-O0", "-std=c++20", "-g", "-mllvm", "-dwarf-linkage-names=Abstract"};
    for (int i = 0; i < 8; i++) {
        const std::string body = i == 3 ? "return missing;" : "return " + std::to_string(i) + ";";
        bench.unit("game.unit" + std::to_string(i) + ".cpp",
                   annotate + " int f" + std::to_string(i) + "() { " + body + " }\n");
    }
    bench.run(2);
    for (int i = 0; i < 8; i++) {
        const NativeCompileJob& job = bench.jobs[i];
        if (i == 3) {
            EXPECT_GT(job.status, 0);
            EXPECT_THAT(job.output, HasSubstr("use of undeclared identifier 'missing'"));
            EXPECT_FALSE(fs::exists(job.object));
            continue;
        }
        EXPECT_EQ(job.status, 0) << i << ": " << job.output;
        EXPECT_TRUE(fs::is_regular_file(job.object)) << i;
        EXPECT_THAT(job.source_functions, ElementsAre("_Z2f" + std::to_string(i) + "v"));
    }
}

TEST(CompileJobs, NativeLibrarySourcesAndCheckMode) {
    JobBench bench;
    write_file(bench.library_folder / "shape.h", "#define SHAPE_SIDES 4\n");
    // Valid C only: "new" is an ordinary name there.
    write_file(bench.library_folder / "shape.c", "#include \"shape.h\"\nint new = SHAPE_SIDES;\n");
    write_file(bench.library_folder / "shape.cpp", "#include \"shape.h\"\nint sides() { return SHAPE_SIDES; }\n");
    bench.input.lib_cpp = {"shape.c", "shape.cpp"};
    bench.unit("game.cpp", "#include \"shape.h\"\nint side_count() { return SHAPE_SIDES; }\n");
    for (const char* name : {"shape.c", "shape.cpp"}) {
        NativeCompileJob job;
        job.source = bench.library_folder / name;
        job.object = bench.scratch / (std::string(name) + ".o");
        job.is_native_library = 1;
        bench.jobs.push_back(job);
    }
    bench.run(1);
    for (const NativeCompileJob& job : bench.jobs) {
        EXPECT_EQ(job.status, 0) << job.source << ": " << job.output;
        EXPECT_TRUE(fs::is_regular_file(job.object)) << job.source;
        EXPECT_THAT(job.source_functions, IsEmpty());
    }

    JobBench check;
    check.unit("game.cpp", "int f() { return 1; }\n");
    check.unit("bad.cpp", "int g() { return missing; }\n");
    check.run(2, true);
    EXPECT_EQ(check.jobs[0].status, 0);
    EXPECT_GT(check.jobs[1].status, 0);
    EXPECT_FALSE(fs::exists(check.jobs[0].object));
}

TEST(CompileJobs, CachedScriptingObjectsComeWithTheirSourceFunctions) {
    const std::string text = annotate + " int api() { return 1; }\n";
    JobBench first;
    first.unit("zoq_scripting_api.unit0.cpp", text, "feed");
    first.run(1);
    ASSERT_EQ(first.jobs[0].status, 0) << first.jobs[0].output;
    EXPECT_THAT(first.jobs[0].source_functions, ElementsAre("_Z3apiv"));
    EXPECT_TRUE(fs::is_regular_file(first.scripting_objects / "feed.o"));
    for (const fs::directory_entry& entry : fs::directory_iterator(first.scripting_objects))
        EXPECT_FALSE(entry.path().string().ends_with(".tmp")) << entry.path();

    // The same key with a text that does not compile: served from the cache.
    JobBench again;
    again.scripting_objects = first.scripting_objects;
    again.unit("zoq_scripting_api.unit0.cpp", "this does not compile", "feed");
    again.run(1);
    EXPECT_EQ(again.jobs[0].status, 0);
    EXPECT_THAT(again.jobs[0].output, IsEmpty());
    EXPECT_THAT(again.jobs[0].source_functions, ElementsAre("_Z3apiv"));
    EXPECT_EQ(read_file(again.jobs[0].object), read_file(first.scripting_objects / "feed.o"));

    // A cached object that is a link is not used; a linked folder is never written.
    JobBench linked;
    fs::create_directories(linked.scratch / "elsewhere");
    fs::create_directory_symlink(linked.scratch / "elsewhere", linked.scripting_objects);
    fs::create_symlink(first.scripting_objects / "feed.o", linked.scratch / "elsewhere" / "feed.o");
    linked.unit("zoq_scripting_api.unit0.cpp", "this does not compile", "feed");
    linked.unit("zoq_scripting_api.unit1.cpp", text, "f00d");
    linked.run(1);
    EXPECT_GT(linked.jobs[0].status, 0);
    EXPECT_EQ(linked.jobs[1].status, 0);
    EXPECT_FALSE(fs::exists(linked.scratch / "elsewhere" / "f00d.o"));
}

// A cached program object serves while the files its compile read outside the
// content-named folders are unchanged.
TEST(CompileJobs, CachedProgramObjectsFollowTheFilesTheirCompileRead) {
    JobBench first;
    write_file(first.library_folder / "shape.h", "#define SHAPE_SIDES 4\n");
    write_file(first.scratch / "sdk" / "api" / "named.h", "#define NAMED 1\n");
    const std::string text = "#include \"shape.h\"\n#include \"" +
                             (first.scratch / "sdk" / "api" / "named.h").string() + "\"\n" + annotate +
                             " int sides() { return SHAPE_SIDES + NAMED; }\n";
    const auto run = [&](const std::string& unit_text) {
        JobBench bench;
        bench.program_objects = first.program_objects;
        bench.content_named_folders = {first.scratch / "sdk"};
        bench.program_arguments.insert(bench.program_arguments.end(), {"-I", first.library_folder.string()});
        bench.unit("game.cpp", unit_text, "c0de").checks_read_files = true;
        bench.run(1);
        return bench.jobs[0];
    };
    const NativeCompileJob compiled = run(text);
    ASSERT_EQ(compiled.status, 0) << compiled.output;
    EXPECT_THAT(compiled.source_functions, ElementsAre("_Z5sidesv"));
    const std::string listed = read_file(first.program_objects / "c0de.inputs");
    EXPECT_THAT(listed, HasSubstr((first.library_folder / "shape.h").string()));
    EXPECT_THAT(listed, ::testing::Not(HasSubstr("named.h")));

    // The same key with a text that does not compile: served while shape.h and
    // the SDK folder's header stay, compiled again once shape.h changes.
    const NativeCompileJob served = run("this does not compile");
    EXPECT_EQ(served.status, 0) << served.output;
    EXPECT_THAT(served.source_functions, ElementsAre("_Z5sidesv"));
    write_file(first.scratch / "sdk" / "api" / "named.h", "#define NAMED 2\n");
    EXPECT_EQ(run("this does not compile").status, 0);
    write_file(first.library_folder / "shape.h", "#define SHAPE_SIDES 5\n");
    EXPECT_GT(run("this does not compile").status, 0);
    EXPECT_EQ(run(text).status, 0);
    EXPECT_EQ(run("this does not compile").status, 0);
}

size_t task_count() {
    size_t count = 0;
    for ([[maybe_unused]] const fs::directory_entry& task : fs::directory_iterator("/proc/self/task")) ++count;
    return count;
}

// The most threads the process ran at once beside the caller's while `work`
// ran, sampled from /proc/self/task.
size_t peak_added_threads(const std::function<void()>& work) {
    const size_t before = task_count();
    std::atomic<bool> done{false};
    size_t peak = 0;
    std::thread sampler([&] {
        while (!done) {
            peak = std::max(peak, task_count());
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    work();
    done = true;
    sampler.join();
    return peak > before + 1 ? peak - before - 1 : 0;
}

// A unit large enough to be optimised and compiled in parts.
std::string large_unit() {
    std::string text;
    for (int i = 0; i < 500; i++) {
        const std::string n = std::to_string(i);
        text += annotate + " long g" + n + "(long x, long y) { long s = 0; for (long k = 0; k < x; k++) { s += k * " +
                n + " ^ (y >> (k & 7)); if (s % 7 == " + std::to_string(i % 7) + ") s -= y; } return s + x * " + n +
                "; }\n";
    }
    return text;
}

TEST(CompileJobs, TheJobSettingBoundsEveryCompileThread) {
    struct Case {
        uint32_t jobs;
        size_t fewest_added, most_added;
    };
    // With one job the calling thread compiles everything, the parts of the
    // large unit included; the sample proves threads are seen with more.
    const Case cases[] = {{1, 0, 0}, {2, 0, 1}, {3, 0, 2}, {8, 1, 7}};
    const std::string large = large_unit();
    std::string first_object;
    for (const Case& c : cases) {
        JobBench bench;
        bench.program_arguments = {"-O1", "-std=c++20"};
        bench.unit("game.cpp", large);
        for (int i = 0; i < 3; i++)
            bench.unit("game.unit" + std::to_string(i) + ".cpp",
                       annotate + " int f" + std::to_string(i) + "() { return 1; }\n");
        set_thread_budget(c.jobs);
        const size_t added = peak_added_threads([&] { bench.run(c.jobs); });
        set_thread_budget(0);
        EXPECT_GE(added, c.fewest_added) << c.jobs;
        EXPECT_LE(added, c.most_added) << c.jobs;
        for (const NativeCompileJob& job : bench.jobs) ASSERT_EQ(job.status, 0) << job.output;
        EXPECT_EQ(bench.jobs[0].source_functions.size(), 500u);
        // The object does not depend on the threads that made it.
        std::ifstream in(bench.jobs[0].object, std::ios::binary);
        const std::string object{std::istreambuf_iterator<char>(in), {}};
        if (first_object.empty()) first_object = object;
        EXPECT_TRUE(object == first_object) << c.jobs;
    }
}

// Four units on four threads: how many front ends run at once, each held
// until every unit runs, waits or is done, and the priority they run at.
TEST(CompileJobs, FrontEndsRunAtOnceAsTheMemoryPerJobAllowsAtTheBuildsPriority) {
    struct Case {
        uint64_t share_mb, limit_mb;
        bool low;
        uint32_t at_once;
    };
    const Case cases[] = {
        {0, 8000, true, 4},      // no limit per job
        {1000, 8000, false, 4},  // small shares: the threads bound
        {3000, 8000, true, 2},   // two shares fit, a third does not
        {8000, 8000, false, 1},  // exactly one fits
        {10000, 8000, false, 1}, // none fits: one runs all the same
        {3000, 0, false, 4},     // the machine's memory is not known
    };
    const int process = ::getpriority(PRIO_PROCESS, 0);
    for (const Case& c : cases) {
        JobBench bench;
        for (int i = 0; i < 4; i++)
            bench.unit("game.unit" + std::to_string(i) + ".cpp", "int f" + std::to_string(i) + "() { return 1; }\n");
        MemoryBudget budget(c.share_mb << 20, c.limit_mb << 20);
        std::atomic<uint32_t> most = 0;
        std::atomic<int> priority = -100;
        budget.on_taken = [&](const MemoryBudget::Counts&) {
            priority = ::getpriority(PRIO_PROCESS, id_t(::gettid()));
            for (MemoryBudget::Counts now = budget.counts(); now.holding + now.waiting + now.returned < 4;
                 now = budget.counts())
                std::this_thread::yield();
            most = std::max(most.load(), budget.counts().holding);
        };
        bench.front_ends = &budget;
        set_low_thread_priority(c.low);
        bench.run(4);
        set_low_thread_priority(false);
        for (const NativeCompileJob& job : bench.jobs) EXPECT_EQ(job.status, 0) << job.output;
        EXPECT_EQ(most, c.at_once) << c.share_mb << " " << c.limit_mb;
        EXPECT_EQ(budget.counts().returned, 4u);
        EXPECT_EQ(priority, c.low ? std::min(19, process + 10) : process) << c.low;
    }
    EXPECT_EQ(::getpriority(PRIO_PROCESS, id_t(::gettid())), process);
}

// One worker, a unit compiled in parts and a small one: the second front end
// starts while the first unit's parts still run (its object is not there yet)
// only when the memory budget has room beside what the process holds and the
// thread budget a thread; the jobs' results do not change. A long comment
// makes a unit's text, and so the memory its compile is taken to need, large:
// when the first unit's rest does not fit at its front end's end, the hand-on
// is asked again as its parts end, with less of it to come.
TEST(CompileJobs, AWorkersNextFrontEndStartsBesideItsUnitsPartsWhenMemoryAllows) {
    struct Case {
        uint64_t share_mb;
        bool over_resident; // the share is what the process holds now and share_mb more
        uint32_t threads;
        uint64_t first_padding_mb, second_padding_mb;
        bool beside;
    };
    const Case cases[] = {
        {0, false, 4, 0, 0, true},      // no limit per job
        {100000, false, 4, 0, 0, true}, // room enough
        {1, false, 4, 0, 0, false},     // the process alone holds more than a share
        {0, false, 1, 0, 0, false},     // no thread for it
        {600, true, 32, 16, 0, true},   // the first unit's rest fits only once its parts end
        {600, true, 32, 16, 16, false}, // the next front end never fits
    };
    const std::string large = large_unit();
    for (const Case& c : cases) {
        auto padded = [](const std::string& text, uint64_t mb) {
            return mb == 0 ? text : "// " + std::string(mb << 20, 'x') + "\n" + text;
        };
        JobBench bench;
        bench.program_arguments = {"-O1", "-std=c++20"};
        bench.unit("game.cpp", padded(large, c.first_padding_mb));
        bench.unit("game.unit0.cpp", padded(annotate + " int f() { return 1; }\n", c.second_padding_mb));
        MemoryBudget budget((c.share_mb << 20) + (c.over_resident ? resident_memory() : 0), 8000ull << 20);
        std::atomic<bool> first_done_at_second = false;
        budget.on_taken = [&](const MemoryBudget::Counts& now) {
            if (now.returned == 1) first_done_at_second = fs::exists(bench.jobs[0].object);
        };
        bench.front_ends = &budget;
        set_thread_budget(c.threads);
        bench.run(1);
        set_thread_budget(0);
        for (const NativeCompileJob& job : bench.jobs) EXPECT_EQ(job.status, 0) << job.output;
        EXPECT_EQ(bench.jobs[0].source_functions.size(), 500u);
        EXPECT_EQ(budget.counts().returned, 2u);
        EXPECT_EQ(!first_done_at_second, c.beside) << c.share_mb << " " << c.threads << " " << c.first_padding_mb;
    }
}

// A compile reads the files that are no job's source and its own unit; each
// unit's text is freed once its job is done, the shared header's is kept.
// Program units on two workers: a unit's front end starts only once no other
// still parses its text, so the units' front ends do not run in step; each
// compile tells when its text is parsed.
TEST(CompileJobs, AProgramUnitsFrontEndStartsOnceNoOtherParses) {
    JobBench bench;
    bench.program_arguments = {"-O1", "-std=c++20"};
    const std::string large = large_unit();
    for (int i = 0; i < 2; i++) bench.unit("game.unit" + std::to_string(i) + ".cpp", large).checks_read_files = true;
    MemoryBudget budget(0, 0);
    std::mutex mutex;
    std::vector<uint32_t> parsing;
    budget.on_taken = [&](const MemoryBudget::Counts& now) {
        const std::lock_guard<std::mutex> lock(mutex);
        parsing.push_back(now.parsing);
    };
    bench.front_ends = &budget;
    bench.run(2);
    for (const NativeCompileJob& job : bench.jobs) EXPECT_EQ(job.status, 0) << job.output;
    EXPECT_THAT(parsing, ElementsAre(1u, 1u));
    EXPECT_EQ(budget.counts().parsing, 0u);
    EXPECT_EQ(budget.counts().parsed, 2u);
}

TEST(CompileJobs, ACompileSeesOnlyTheSharedFilesAndItsOwnUnit) {
    JobBench bench;
    bench.sources.push_back({(bench.scratch / "shared.hpp").string(), "inline int shared() { return 2; }\n", false});
    bench.unit("game.unit0.cpp", "#include \"shared.hpp\"\n" + annotate + " int f0() { return shared(); }\n");
    bench.unit("game.unit1.cpp", "#include \"shared.hpp\"\n#include \"game.unit0.cpp\"\n");
    bench.run(2);
    EXPECT_EQ(bench.jobs[0].status, 0) << bench.jobs[0].output;
    EXPECT_GT(bench.jobs[1].status, 0);
    EXPECT_THAT(bench.jobs[1].output, HasSubstr("'game.unit0.cpp' file not found"));
    EXPECT_THAT(bench.sources[1].text, IsEmpty());
    EXPECT_THAT(bench.sources[2].text, IsEmpty());
    EXPECT_EQ(bench.sources[0].text, "inline int shared() { return 2; }\n");
}

// While the budget is spent (another unit's part threads hold it) the calling
// thread takes the items alone; once the threads come back while items wait,
// the items left run on several threads at once, never on more than the budget.
TEST(CompileJobs, QueuedItemsTakeTheThreadsTheBudgetFrees) {
    set_thread_budget(4);
    const uint32_t held = take_threads(3);
    ASSERT_EQ(held, 3u);
    std::atomic<int> running = 0, most = 0;
    std::atomic<uint32_t> done = 0;
    QueueThreads threads(8, [&](size_t at) {
        if (at == 0) give_back_threads(held);
        const int now = ++running;
        most = std::max(most.load(), now);
        // Each item waits a while for a second thread to run one beside it.
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(at == 0 ? 0 : 500);
        while (running.load() < 2 && std::chrono::steady_clock::now() < until) std::this_thread::yield();
        --running;
        ++done;
    });
    threads.start();
    const uint32_t free_at_start = take_threads(1);
    give_back_threads(free_at_start);
    threads.run();
    set_thread_budget(0);
    EXPECT_EQ(free_at_start, 0u);
    EXPECT_EQ(done, 8u);
    EXPECT_GE(most, 2);
    EXPECT_LE(most, 4);
    EXPECT_EQ(take_threads(3), 3u) << "every helper gave its thread back";
    give_back_threads(3);
}

// Side work runs on a thread of the budget while the work runs (ahead: on a
// stack of the size asked, since it may recurse as deep as the build's); with
// the budget spent, on the calling thread after the work (beside) or before it
// (ahead), which frees what the work does not read before the work grows.
TEST(CompileJobs, SideWorkTakesAThreadOrItsPlaceInOrder) {
    constexpr size_t stack = size_t(64) << 20;
    const auto ahead = [](const std::function<void()>& side, const std::function<void()>& work) {
        run_ahead(side, work, stack);
    };
    struct Case {
        std::function<void(const std::function<void()>&, const std::function<void()>&)> run;
        uint32_t budget;
        bool own_thread;
        const char* order;
        size_t least_stack;
    };
    const Case cases[] = {{run_beside, 2, true, "", 0},
                          {ahead, 2, true, "", stack},
                          {run_beside, 1, false, "work side", 0},
                          {ahead, 1, false, "side work", 0}};
    for (const Case& c : cases) {
        set_thread_budget(c.budget);
        std::string order;
        std::thread::id side_thread;
        size_t side_stack = 0;
        c.run(
            [&] {
                side_thread = std::this_thread::get_id();
                pthread_attr_t attributes;
                if (pthread_getattr_np(pthread_self(), &attributes) == 0) {
                    pthread_attr_getstacksize(&attributes, &side_stack);
                    pthread_attr_destroy(&attributes);
                }
                order += order.empty() ? "side" : " side";
            },
            [&] { order += order.empty() ? "work" : " work"; });
        const uint32_t free_after = take_threads(1);
        give_back_threads(free_after);
        set_thread_budget(0);
        EXPECT_EQ(side_thread != std::this_thread::get_id(), c.own_thread) << c.budget;
        if (!c.own_thread) {
            EXPECT_EQ(order, c.order);
        }
        EXPECT_GE(side_stack, c.least_stack);
        EXPECT_EQ(free_after, c.budget - 1) << "the side's thread is given back";
    }
}

// With one unit parsing at a time, a divided program's first unit is taken
// after its other units, before the jobs that are no program unit; other
// builds, and those that parse two units at once, take the jobs as they stand.
TEST(CompileJobs, TheFirstUnitOfADividedProgramIsCompiledAfterTheOthers) {
    struct Case {
        size_t jobs, program_units;
        uint32_t parsing;
        std::vector<size_t> order;
    };
    const Case cases[] = {{0, 0, 1, {}},           {1, 1, 1, {0}},
                          {4, 1, 1, {0, 1, 2, 3}}, {2, 2, 1, {1, 0}},
                          {4, 4, 1, {1, 2, 3, 0}}, {6, 4, 1, {1, 2, 3, 0, 4, 5}},
                          {4, 4, 2, {0, 1, 2, 3}}, {6, 4, 3, {0, 1, 2, 3, 4, 5}}};
    for (const Case& c : cases)
        EXPECT_EQ(compile_order(c.jobs, c.program_units, c.parsing), c.order)
            << c.jobs << " " << c.program_units << " " << c.parsing;

    // The workers follow the order: with one thread in all, each front end
    // starts once the jobs before it in the order are done (their texts freed).
    JobBench bench;
    for (int i = 0; i < 3; i++)
        bench.unit("game.unit" + std::to_string(i) + ".cpp",
                   annotate + " int f" + std::to_string(i) + "() { return 1; }\n");
    bench.order = compile_order(bench.jobs.size(), bench.jobs.size(), 1);
    MemoryBudget front_ends(0, 0);
    std::vector<std::vector<size_t>> done_at_start;
    front_ends.on_taken = [&](const MemoryBudget::Counts&) {
        std::vector<size_t> done;
        for (size_t i = 0; i < bench.sources.size(); i++)
            if (bench.sources[i].text.empty()) done.push_back(i);
        done_at_start.push_back(done);
    };
    bench.front_ends = &front_ends;
    set_thread_budget(1);
    bench.run(1);
    set_thread_budget(0);
    for (const NativeCompileJob& job : bench.jobs) EXPECT_EQ(job.status, 0) << job.output;
    EXPECT_EQ(done_at_start, (std::vector<std::vector<size_t>>{{}, {1}, {1, 2}}));
}

TEST(CompileJobs, ThreadCount) {
    struct Case {
        uint32_t setting, processors;
        size_t jobs;
        uint32_t threads, parsing;
    };
    const Case cases[] = {{0, 2, 5, 1, 1},  {0, 3, 5, 1, 1},  {0, 8, 5, 2, 1},   {0, 8, 1, 1, 1},
                          {16, 8, 3, 3, 2}, {4, 1, 9, 4, 2},  {0, 8, 0, 0, 1},   {0, 12, 8, 3, 2},
                          {0, 15, 2, 2, 1}, {0, 11, 8, 2, 1}, {16, 8, 16, 16, 8}};
    for (const Case& c : cases) {
        const uint32_t threads = compile_thread_count(c.setting, c.processors, c.jobs);
        EXPECT_EQ(threads, c.threads) << c.setting << " " << c.processors << " " << c.jobs;
        EXPECT_EQ(parsing_at_once(threads), c.parsing) << threads << " threads";
    }
}

} // namespace
} // namespace ZOQ::Compiler
