// Prints, for the conformance corpus programs, the wall time of `zoq -c` with
// a cold compiler cache (a fresh TMPDIR), a warm one (same cache, output
// removed), an unchanged rebuild (output kept) and an edited program (one
// function more, warm cache), and the time of each phase: preprocess, parse,
// analyse and generate run in this process; compile and link of the edited
// build are read off its compiler cache, where the
// native build makes a build folder before it compiles, writes the objects
// into it and removes it after the link.
//   zoq_build_phases_bench ZOQ [PROGRAM.zoq ...]

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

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

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s ZOQ [PROGRAM.zoq ...]\n", argv[0]);
        return 64;
    }
    const std::string zoq = fs::absolute(argv[1]).string();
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
