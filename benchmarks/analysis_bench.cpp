// Prints (a) the time of one engine API registration and (b) the analysis of
// generated programs of 50,000, 100,000 and 200,000 lines against the full
// engine API, in ms and lines per second (best of three runs each; parsing is not timed).
// Line counts given on the command line replace the three sizes. Freeing
// the model and the syntax tree afterwards is timed apart.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "frontend/lexer.h"
#include "frontend/parser.h"
#include "semantic/analyse_program.h"
#include "semantic/analysis_context.h"
#include "semantic/engine_registration.h"

using namespace ZOQ::Compiler;

namespace {

using clock_type = std::chrono::steady_clock;

double elapsed_ms(clock_type::time_point start) {
    return std::chrono::duration<double, std::milli>(clock_type::now() - start).count();
}

// Blocks of 20 lines, one namespace each: an enum, an interface, a class that
// implements it with fields and methods, free functions and globals that name
// the namespace's and the previous namespace's types, with calls of methods,
// functions with defaults and intrinsic methods in the bodies.
std::string generate_program(int lines) {
    std::string text;
    for (int n = 0; n * 20 < lines; ++n) {
        const std::string i = std::to_string(n);
        const std::string previous = n > 0 ? "ns" + std::to_string(n - 1) + "::Unit" : "Unit";
        text += "namespace ns" + i +
                " {\n"
                "enum Kind { first = " +
                i +
                ", second, third = first + 2 }\n"
                "interface Shape { double area() const; }\n"
                "class Unit : Shape {\n"
                "    int hits = 1;\n"
                "    string label;\n"
                "    array<int> marks;\n"
                "    Unit() {}\n"
                "    Unit(int start) { hits = start; }\n"
                "    double area() const { return hits; }\n"
                "    void hit(int amount = 1) { hits -= amount; }\n"
                "    Kind kind() const { return first; }\n"
                "}\n"
                "int count(const Unit@ unit, Kind kind) { return 0; }\n"
                "void link(" +
                previous +
                "@ other) { other.hit(); other.hit(2); }\n"
                "double total(array<Unit@>@ units) { return units.length() + count(units[0], second); }\n"
                "Unit@ spare;\n"
                "const int limit = " +
                i +
                " * 4;\n"
                "string title = \"unit\";\n"
                "}\n";
    }
    return text + "void main() {}\n";
}

template <class Run>
double best_of_three(const Run& run) {
    double best = 1e30;
    for (int i = 0; i < 3; ++i) {
        const auto start = clock_type::now();
        run();
        best = std::min(best, elapsed_ms(start));
    }
    return best;
}

} // namespace

int main(int argc, char** argv) {
    const double first = best_of_three([] {
        CompilationModel model;
        AnalysisContext context("bench.zoq");
        build_engine_registration(context, model);
    });
    const double shared = best_of_three([] { CompilationModel copy = engine_registration(); });
    std::printf("engine registration: built %.3f ms, copy for one analysis %.3f ms\n", first, shared);

    std::vector<int> sizes{50000, 100000, 200000};
    if (argc > 1) sizes.clear();
    for (int i = 1; i < argc; ++i) sizes.push_back(std::atoi(argv[i]));
    for (int lines : sizes) {
        const std::string text = generate_program(lines);
        const int real_lines = static_cast<int>(std::count(text.begin(), text.end(), '\n'));
        size_t diagnostics = 0;
        double ms = 1e30, model_freed = 1e30, tree_freed = 1e30;
        for (int run = 0; run < 3; ++run) {
            Lexer lexer(text, "bench.zoq");
            Parser parser(lexer.tokenize(), &text);
            auto program = std::make_unique<StatementList>(parser.parse_program());
            AnalysisContext context("bench.zoq");
            context.array_type_uses = parser.array_type_uses();
            auto start = clock_type::now();
            auto model = std::make_unique<CompilationModel>(analyse_program(context, *program));
            ms = std::min(ms, elapsed_ms(start));
            diagnostics = model->diagnostics.size();
            start = clock_type::now();
            model.reset();
            model_freed = std::min(model_freed, elapsed_ms(start));
            start = clock_type::now();
            program.reset();
            tree_freed = std::min(tree_freed, elapsed_ms(start));
        }
        std::printf("analysis of %d lines: %.1f ms, %.0f lines/s (%zu diagnostics); freeing the model %.1f ms, the "
                    "tree %.1f ms\n",
                    real_lines, ms, real_lines / (ms / 1000.0), diagnostics, model_freed, tree_freed);
    }
}
