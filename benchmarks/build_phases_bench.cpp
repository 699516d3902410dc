// Prints, for the conformance corpus programs, the wall time of `zoq -c` with
// a cold compiler cache (a fresh TMPDIR), a warm one (same cache, output
// removed) and an unchanged rebuild (output kept), and the time of each
// phase that runs in this process: preprocess, parse, analyse, generate.
// Compile and link are the rest of a warm build.
//   zoq_build_phases_bench ZOQ [PROGRAM.zoq ...]

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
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

// Seconds of one `zoq -c`, negative when it failed.
double time_build(const std::string& zoq, const fs::path& script, const fs::path& temporary, const fs::path& output) {
    const std::string command = "cd '" + output.string() + "' && TMPDIR='" + temporary.string() + "' '" + zoq +
                                "' -Q -c '" + script.string() + "' > /dev/null 2>&1";
    const auto start = clock_type::now();
    const int status = std::system(command.c_str());
    const double seconds = seconds_since(start);
    return status == 0 ? seconds : -seconds;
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
    std::printf("%-28s %8s %8s %9s   %s\n", "program", "cold s", "warm s", "unchanged", "in-process phases (ms)");
    std::map<std::string, double> totals;
    double cold = 0, warm = 0, unchanged = 0;
    int built = 0;
    for (const fs::path& script : scripts) {
        const fs::path temporary = work / "tmp" / script.stem(), output = work / "out" / script.stem();
        fs::create_directories(temporary);
        fs::create_directories(output);
        // The product lands beside the script: build a copy in the work folder.
        const fs::path copy = output / script.filename();
        fs::copy_file(script, copy);
        const double first = time_build(zoq, copy, temporary, output);
        fs::remove_all(output);
        fs::create_directories(output);
        fs::copy_file(script, copy);
        const double second = time_build(zoq, copy, temporary, output);
        const double third = time_build(zoq, copy, temporary, output);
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
        std::printf("%-28s %8s %8s %9s   %s\n", script.stem().c_str(), figure(first).c_str(), figure(second).c_str(),
                    figure(third).c_str(), shares.c_str());
        if (first >= 0 && second >= 0 && third >= 0) {
            cold += first;
            warm += second;
            unchanged += third;
            ++built;
        }
    }
    fs::remove_all(work);
    std::printf("\n%d of %zu programs built; times in parentheses are failed builds.\n", built, scripts.size());
    if (built > 0)
        std::printf("mean of the built programs: cold %.3f s, warm %.3f s, unchanged %.3f s\n", cold / built,
                    warm / built, unchanged / built);
    double front = 0;
    for (const auto& [phase, seconds] : totals) front += seconds;
    for (const auto& [phase, seconds] : totals)
        std::printf("%-10s %8.1f ms in all (%.0f%% of the in-process phases)\n", phase.c_str(), seconds * 1000,
                    front > 0 ? 100 * seconds / front : 0.0);
    if (built > 0)
        std::printf("compile and link: the rest of a warm build, about %.3f s a program\n",
                    warm / built - front / static_cast<double>(scripts.size()));
    return 0;
}
