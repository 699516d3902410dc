// Prints, for the conformance corpus programs, the wall time of `zoq -c` with
// a cold compiler cache (a fresh TMPDIR), a warm one (same cache, output
// removed), an unchanged rebuild (output kept) and an edited program (one
// function more, warm cache), and the time of each phase: preprocess, parse,
// analyse and generate run in this process; compile and link of the edited
// build are read off its compiler cache, where the
// native build makes a build folder before it compiles, writes the objects
// into it and removes it after the link.
//   zoq_build_phases_bench ZOQ [PROGRAM.zoq ...]
// With --generated it prints the edit-rebuild table of the examples and of
// generated programs of the given line counts (default 10000 50000 200000),
// with classes, methods, loops and string work: the first build of each
// configuration, a clean `-c`, an unchanged rebuild, one function body edited
// (`-c` and `-C`), the peak memory of the clean build, the load average after
// each program, the processor time of the clean build (all its threads) and
// the growth of the clean build's time and processor time per line from the
// smallest to the largest program.
//   zoq_build_phases_bench ZOQ --generated [LINES ...]

#include <poll.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "backend/cpp_backend.h"
#include "backend/declaration_index.h"
#include "backend/main_unit.h"
#include "frontend/lexer.h"
#include "frontend/parser.h"
#include "frontend/preprocessor.h"
#include "semantic/analysis_context.h"
#include "semantic/plugin_interface.h"

using namespace ZOQ::Compiler;
namespace fs = std::filesystem;

namespace {

using clock_type = std::chrono::steady_clock;

double seconds_since(clock_type::time_point start) {
    return std::chrono::duration<double>(clock_type::now() - start).count();
}

struct PhaseTimes {
    std::map<std::string, double> seconds;
    std::string stopped; // the phase that failed, if one did
};

PhaseTimes time_phases(const fs::path& script) {
    PhaseTimes times;
    auto start = clock_type::now();
    const auto lap = [&](const char* phase, bool ok) {
        times.seconds[phase] += seconds_since(start);
        start = clock_type::now();
        if (!ok && times.stopped.empty()) times.stopped = phase;
        return ok;
    };
    PreprocessorContext context({});
    PreprocessResult preprocessed = preprocess_script(context, script, {});
    if (!lap("preprocess", !has_preprocess_errors(preprocessed))) return times;
    Lexer lexer(preprocessed.text, script.string(), &preprocessed.line_origins);
    Parser parser(lexer.tokenize(), &preprocessed.text);
    StatementList program = parser.parse_program();
    if (!lap("parse", !lexer.has_errors() && !parser.has_errors())) return times;
    AnalysisContext analysis(script.string());
    CompilationModel model = merge_plugin_interface(analysis, program, {});
    if (!lap("analyse", !has_errors(model))) return times;
    DeclarationIndex index = build_declaration_index(program, model);
    CppMainUnit emitter(program_declaration_writers());
    BackendRequest request;
    request.program = &program;
    request.model = &model;
    request.index = &index;
    request.emitter = &emitter;
    lap("generate", CppBackend().generate_program(request).ok);
    return times;
}

// The native build seen from the compiler cache: the build folder's creation,
// its last object written (under a temporary name, then renamed) and its
// removal.
struct NativeWatch {
    std::optional<clock_type::time_point> created, compiled, removed;
    double compile() const {
        return created && compiled ? std::chrono::duration<double>(*compiled - *created).count() : -1;
    }
    double link() const {
        return compiled && removed ? std::chrono::duration<double>(*removed - *compiled).count() : -1;
    }
};

struct BuildTimes {
    double seconds = 0; // negative when the build failed
    NativeWatch native;
};

void read_watch_events(int descriptor, int& folder_watch, NativeWatch& watch) {
    alignas(inotify_event) char buffer[4096];
    for (ssize_t size; (size = ::read(descriptor, buffer, sizeof buffer)) > 0;) {
        for (char* at = buffer; at < buffer + size;) {
            const auto* event = reinterpret_cast<const inotify_event*>(at);
            const std::string name = event->len ? event->name : "";
            const auto now = clock_type::now();
            if (event->wd != folder_watch && (event->mask & IN_CREATE) && (event->mask & IN_ISDIR) &&
                name.starts_with("build-") && !watch.created) {
                watch.created = now;
            } else if (event->wd == folder_watch && (event->mask & (IN_CLOSE_WRITE | IN_MOVED_TO)) &&
                       (name.ends_with(".o") || name.ends_with(".o.tmp"))) {
                watch.compiled = now;
            } else if (event->wd == folder_watch && (event->mask & IN_DELETE_SELF)) {
                watch.removed = now;
            }
            at += sizeof(inotify_event) + event->len;
        }
    }
}

// One `zoq -c`; its native phases when the cache folder could be watched.
BuildTimes time_build(const std::string& zoq, const fs::path& script, const fs::path& temporary,
                      const fs::path& output) {
    const std::string command = "cd '" + output.string() + "' && TMPDIR='" + temporary.string() + "' '" + zoq +
                                "' -Q -c '" + script.string() + "' > /dev/null 2>&1";
    const fs::path cache = temporary / "ZOQ" / "cache";
    fs::create_directories(cache);
    const int descriptor = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    const int cache_watch = descriptor < 0 ? -1 : ::inotify_add_watch(descriptor, cache.c_str(), IN_CREATE);
    BuildTimes times;
    int folder_watch = -2;
    std::atomic<bool> finished{false};
    int status = 0;
    const auto start = clock_type::now();
    std::thread build([&] {
        status = std::system(command.c_str());
        finished = true;
    });
    while (cache_watch >= 0 && !finished) {
        pollfd ready{descriptor, POLLIN, 0};
        if (::poll(&ready, 1, 20) <= 0) continue;
        const bool had_folder = times.native.created.has_value();
        read_watch_events(descriptor, folder_watch, times.native);
        if (!had_folder && times.native.created) {
            // The newest build folder is the one just made.
            for (const auto& entry : fs::directory_iterator(cache))
                if (entry.is_directory() && entry.path().filename().string().starts_with("build-"))
                    folder_watch = ::inotify_add_watch(descriptor, entry.path().c_str(),
                                                       IN_CLOSE_WRITE | IN_MOVED_TO | IN_DELETE_SELF);
        }
    }
    build.join();
    times.seconds = seconds_since(start);
    if (status != 0) times.seconds = -times.seconds;
    if (descriptor >= 0) {
        read_watch_events(descriptor, folder_watch, times.native);
        ::close(descriptor);
    }
    return times;
}

std::string figure(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, seconds < 0 ? "(%.3f)" : "%.3f", seconds < 0 ? -seconds : seconds);
    return text;
}

// One run of zoq as a child process, with the time and peak memory it took.
struct ChildRun {
    double seconds = 0;
    double cpu_seconds = 0; // user and system time of all its threads
    double peak_mib = 0;
    bool ok = false;
};

ChildRun run_zoq(const std::string& zoq, const std::vector<std::string>& arguments, const fs::path& temporary,
                 const fs::path& folder) {
    ChildRun run;
    const auto start = clock_type::now();
    const pid_t child = ::fork();
    if (child == 0) {
        if (::chdir(folder.c_str()) != 0) ::_exit(127);
        ::setenv("TMPDIR", temporary.c_str(), 1);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::dup2(null, 2);
        std::vector<char*> line = {const_cast<char*>(zoq.c_str())};
        for (const std::string& argument : arguments) line.push_back(const_cast<char*>(argument.c_str()));
        line.push_back(nullptr);
        ::execv(zoq.c_str(), line.data());
        ::_exit(127);
    }
    int status = 0;
    rusage usage{};
    if (child > 0 && ::wait4(child, &status, 0, &usage) == child) {
        run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
        run.peak_mib = double(usage.ru_maxrss) / 1024;
        for (const timeval& time : {usage.ru_utime, usage.ru_stime})
            run.cpu_seconds += double(time.tv_sec) + double(time.tv_usec) / 1e6;
    }
    run.seconds = seconds_since(start);
    return run;
}

// A program of about `lines` lines: blocks of a class with fields, a
// constructor and methods with loops and string work, a function that uses
// it, and a main that calls every such function. The function of the middle
// block holds the line that an edit changes.
std::string generated_program(size_t lines, size_t& edited_block) {
    constexpr size_t block_lines = 38;
    const size_t blocks = std::max<size_t>(1, lines / (block_lines + 1));
    edited_block = blocks / 2;
    std::string text = "// Generated for the build benchmark.\n#pragma console\n\n";
    for (size_t block = 0; block < blocks; ++block) {
        const std::string k = std::to_string(block);
        text += "class Item" + k + " {\n    string name;\n    int weight = " + k +
                ";\n    array<int> marks;\n\n    Item" + k +
                "(const string &in name) {\n        this.name = name;\n    }\n\n"
                "    int score(int rounds) {\n        int total = 0;\n        for (int i = 0; i < rounds; ++i) {\n"
                "            if (i % 3 == 0)\n                total += weight * i;\n            else\n"
                "                total -= i;\n        }\n        return total;\n    }\n\n"
                "    string describe() {\n        string text = name + \":\";\n"
                "        for (uint i = 0; i < marks.length(); ++i) {\n            text += \" \";\n"
                "            text += marks[i];\n        }\n        return text;\n    }\n\n"
                "    void mark(int value) {\n        marks.insert_last(value + " +
                k + ");\n    }\n}\n\n";
        text += "int run_item" + k + "(int rounds) {\n    Item" + k + "@ item = Item" + k + "(\"item" + k +
                "\");\n    for (int i = 0; i < rounds; ++i)\n        item.mark(i);\n    int bias = 0;\n"
                "    string text = item.describe();\n    return item.score(rounds) + int(text.length()) + bias;\n}\n\n";
    }
    text += "void main() {\n    int total = 0;\n";
    for (size_t block = 0; block < blocks; ++block) text += "    total += run_item" + std::to_string(block) + "(3);\n";
    return text + "    println(total);\n}\n";
}

// Edits the body of the middle block's function.
void edit_body(const fs::path& script, size_t block) {
    std::ifstream in(script, std::ios::binary);
    std::string text{std::istreambuf_iterator<char>(in), {}};
    const size_t function = text.find("int run_item" + std::to_string(block) + "(");
    const size_t line = text.find("int bias = ", function);
    if (function == std::string::npos || line == std::string::npos) return;
    text.replace(line, std::string("int bias = 0").size(), "int bias = " + std::to_string(text[line + 11] - '0' + 1));
    std::ofstream(script, std::ios::binary | std::ios::trunc) << text;
}

// Leaves the SDK and the toolchain in the cache and removes what it holds of
// programs, so that the next build compiles its program from scratch.
void forget_programs(const fs::path& temporary) {
    const fs::path cache = temporary / "ZOQ" / "cache";
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(cache, error))
        for (const char* kept : {"program-objects", "program-parts", "program-links"})
            fs::remove_all(entry.path() / kept, error);
}

std::string cell(const ChildRun& run) { return run.ok ? figure(run.seconds) : "failed"; }

int generated_mode(const std::string& zoq, std::vector<size_t> sizes) {
    if (sizes.empty()) sizes = {10000, 50000, 200000};
    const fs::path work = fs::temp_directory_path() / ("zoq-build-bench-" + std::to_string(::getpid()));
    const fs::path temporary = work / "tmp";
    fs::create_directories(temporary);
    double load[3] = {0, 0, 0};
    ::getloadavg(load, 3);
    std::printf("load average at the start: %.1f %.1f %.1f\n\n", load[0], load[1], load[2]);

    // An empty cache, then the first build of a second configuration.
    const fs::path hello = fs::path(ZOQ_SOURCE_DIR) / "examples" / "hello.zoq";
    const fs::path first = work / "first";
    fs::create_directories(first);
    fs::copy_file(hello, first / "hello.zoq");
    const ChildRun release = run_zoq(zoq, {"-Q", "-c", "hello.zoq"}, temporary, first);
    const ChildRun debug = run_zoq(zoq, {"-Q", "-C", "hello.zoq"}, temporary, first);
    std::printf("hello with an empty cache (the toolchain unpacked, release SDK built): %s s\n"
                "first build of a configuration (hello -C after it): %s s\n\n",
                cell(release).c_str(), cell(debug).c_str());

    struct Program {
        std::string name;
        std::string text;
        size_t edited_block = 0;
        bool generated = false;
    };
    std::vector<Program> programs;
    for (const char* example : {"hello", "corridor"}) {
        std::ifstream in(fs::path(ZOQ_SOURCE_DIR) / "examples" / (std::string(example) + ".zoq"), std::ios::binary);
        programs.push_back({example, std::string{std::istreambuf_iterator<char>(in), {}}});
    }
    for (size_t lines : sizes) {
        Program program{std::to_string(lines) + " lines", "", 0, true};
        program.text = generated_program(lines, program.edited_block);
        programs.push_back(std::move(program));
    }
    std::printf("%-14s %8s %9s %9s %9s %9s %9s %9s %9s %8s %6s\n", "program", "lines", "clean -c", "CPU", "unchanged",
                "edited -c", "clean -C", "edited -C", "peak MiB", "B/byte", "load");
    double first_per_line = 0, last_per_line = 0, first_cpu_per_line = 0, last_cpu_per_line = 0;
    for (const Program& program : programs) {
        const fs::path folder = work / "out" / program.name;
        fs::create_directories(folder);
        const fs::path script = folder / "game.zoq";
        std::ofstream(script, std::ios::binary) << program.text;
        const size_t lines = size_t(std::count(program.text.begin(), program.text.end(), '\n'));
        forget_programs(temporary);
        const ChildRun clean = run_zoq(zoq, {"-Q", "-c", "game.zoq"}, temporary, folder);
        const ChildRun unchanged = run_zoq(zoq, {"-Q", "-c", "game.zoq"}, temporary, folder);
        const ChildRun clean_debug = run_zoq(zoq, {"-Q", "-C", "game.zoq"}, temporary, folder);
        // The examples are edited by a line added to a function body.
        if (program.generated) {
            edit_body(script, program.edited_block);
        } else {
            std::string text = program.text;
            text.replace(text.find("void main() {"), 13, "void main() {\n    int zoq_build_bench_edit = 1;");
            std::ofstream(script, std::ios::binary | std::ios::trunc) << text;
        }
        const ChildRun edited = run_zoq(zoq, {"-Q", "-c", "game.zoq"}, temporary, folder);
        const ChildRun edited_debug = run_zoq(zoq, {"-Q", "-C", "game.zoq"}, temporary, folder);
        // The machine's load over the last minute, which every time here depends on.
        ::getloadavg(load, 1);
        std::printf("%-14s %8zu %9s %9s %9s %9s %9s %9s %9.0f %8.0f %6.1f\n", program.name.c_str(), lines,
                    cell(clean).c_str(), clean.ok ? figure(clean.cpu_seconds).c_str() : "failed",
                    cell(unchanged).c_str(), cell(edited).c_str(), cell(clean_debug).c_str(),
                    cell(edited_debug).c_str(), clean.peak_mib, clean.peak_mib * 1048576 / double(program.text.size()),
                    load[0]);
        std::fflush(stdout);
        if (program.generated && clean.ok) {
            const double per_line = clean.seconds / double(lines), cpu_per_line = clean.cpu_seconds / double(lines);
            if (first_per_line == 0) {
                first_per_line = per_line;
                first_cpu_per_line = cpu_per_line;
            }
            last_per_line = per_line;
            last_cpu_per_line = cpu_per_line;
        }
    }
    if (first_per_line > 0)
        std::printf("\nclean -c per line, largest generated program over the smallest: time %.2f, CPU %.2f\n",
                    last_per_line / first_per_line, last_cpu_per_line / first_cpu_per_line);
    fs::remove_all(work);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s ZOQ [PROGRAM.zoq ...]\n       %s ZOQ --generated [LINES ...]\n", argv[0],
                     argv[0]);
        return 64;
    }
    const std::string zoq = fs::absolute(argv[1]).string();
    if (argc > 2 && std::string(argv[2]) == "--generated") {
        std::vector<size_t> sizes;
        for (int at = 3; at < argc; ++at) sizes.push_back(std::stoul(argv[at]));
        return generated_mode(zoq, sizes);
    }
    std::vector<fs::path> scripts(argv + 2, argv + argc);
    if (scripts.empty())
        for (const auto& entry : fs::directory_iterator(fs::path(ZOQ_SOURCE_DIR) / "tests/conformance/programs"))
            if (entry.path().extension() == ".zoq") scripts.push_back(entry.path());
    std::sort(scripts.begin(), scripts.end());

    const fs::path work = fs::temp_directory_path() / ("zoq-build-bench-" + std::to_string(::getpid()));
    std::printf("%-28s %8s %8s %9s %8s %9s %7s   %s\n", "program", "cold s", "warm s", "unchanged", "edited",
                "compile s", "link s", "in-process phases (ms)");
    std::map<std::string, double> totals;
    double cold = 0, warm = 0, unchanged = 0, edited = 0, compile = 0, link = 0;
    int built = 0, watched = 0;
    for (const fs::path& script : scripts) {
        const fs::path temporary = work / "tmp" / script.stem(), output = work / "out" / script.stem();
        fs::create_directories(temporary);
        fs::create_directories(output);
        // The product lands beside the script: build a copy in the work folder.
        const fs::path copy = output / script.filename();
        fs::copy_file(script, copy);
        const double first = time_build(zoq, copy, temporary, output).seconds;
        fs::remove_all(output);
        fs::create_directories(output);
        fs::copy_file(script, copy);
        const double second = time_build(zoq, copy, temporary, output).seconds;
        const double third = time_build(zoq, copy, temporary, output).seconds;
        std::ofstream(copy, std::ios::app) << "\nvoid zoq_build_bench_edit() {}\n";
        const BuildTimes edited_build = time_build(zoq, copy, temporary, output);
        const double fourth = edited_build.seconds;
        const double compiled = edited_build.native.compile(), linked = edited_build.native.link();
        fs::remove_all(temporary);
        const PhaseTimes phases = time_phases(script);
        std::string shares;
        for (const char* phase : {"preprocess", "parse", "analyse", "generate"}) {
            const auto found = phases.seconds.find(phase);
            if (found == phases.seconds.end()) continue;
            totals[phase] += found->second;
            char text[64];
            std::snprintf(text, sizeof text, "%s %.1f  ", phase, found->second * 1000);
            shares += text;
        }
        if (!phases.stopped.empty()) shares += "[" + phases.stopped + " failed]";
        std::printf("%-28s %8s %8s %9s %8s %9s %7s   %s\n", script.stem().c_str(), figure(first).c_str(),
                    figure(second).c_str(), figure(third).c_str(), figure(fourth).c_str(),
                    compiled < 0 ? "-" : figure(compiled).c_str(), linked < 0 ? "-" : figure(linked).c_str(),
                    shares.c_str());
        if (fourth >= 0 && compiled >= 0 && linked >= 0) {
            compile += compiled;
            link += linked;
            ++watched;
        }
        if (first >= 0 && second >= 0 && third >= 0 && fourth >= 0) {
            cold += first;
            warm += second;
            unchanged += third;
            edited += fourth;
            ++built;
        }
    }
    fs::remove_all(work);
    std::printf("\n%d of %zu programs built; times in parentheses are failed builds.\n", built, scripts.size());
    if (built > 0)
        std::printf("mean of the built programs: cold %.3f s, warm %.3f s, unchanged %.3f s, edited %.3f s\n",
                    cold / built, warm / built, unchanged / built, edited / built);
    double front = 0;
    for (const auto& [phase, seconds] : totals) front += seconds;
    for (const auto& [phase, seconds] : totals)
        std::printf("%-10s %8.1f ms in all (%.0f%% of the in-process phases)\n", phase.c_str(), seconds * 1000,
                    front > 0 ? 100 * seconds / front : 0.0);
    if (watched > 0)
        std::printf("edited program's native build: compile %.3f s, link %.3f s a program (%d programs)\n",
                    compile / watched, link / watched, watched);
    return 0;
}
