// Builds the declaration index of a generated 20,000-line program (the copy of
// the model's records and the lowering of every body and initialiser) and
// prints lines per second (best of five runs) and the memory the index holds.

#include <chrono>
#include <cstdio>
#include <fstream>
#include <malloc.h>
#include <string>

#include "backend/declaration_index.h"
#include "frontend/lexer.h"
#include "frontend/parser.h"
#include "semantic/analyse_program.h"
#include "semantic/analysis_context.h"

using namespace ZOQ::Compiler;

namespace {

// Blocks of 20 lines: a class with a field and methods, a global and a
// function with loops, branches, calls and arrays.
std::string generate_program(int lines) {
    std::string text;
    // Rounds up to whole blocks: 20000 lines give n = 0 to 999, and 30 lines would give two
    // blocks.
    for (int n = 0; n * 20 < lines; ++n) {
        const std::string i = std::to_string(n);
        // The block number goes into the class, global and function names, so that the blocks
        // don't declare the same name twice.
        text += "class Unit" + i + " {\n    int hits = " + i + ";\n    Unit" + i +
                "(int start) { hits = start * 2 + 1; }\n"
                "    bool alive() const { return hits > 0; }\n"
                "    void hit(int amount = 1) { hits -= amount; if (hits < 0) hits = 0; }\n"
                "}\n"
                "int counter" +
                i + " = " + i +
                " * 3;\n"
                "int score" +
                i +
                "(const string &in name, float weight) {\n"
                "    int total = 0;\n"
                "    for (int k = 0; k < 10; k++) {\n"
                "        total += k * int(weight) % 7;\n"
                "    }\n"
                "    int[] values = {1, 2, 3, total};\n"
                "    foreach (int v : values) total = total + v << 1;\n"
                "    switch (total % 3) { case 0: total++; break; default: total--; }\n"
                "    Unit" +
                i + "@ unit = Unit" + i +
                "(total);\n"
                "    unit.hit(2);\n"
                "    counter" +
                i +
                " += total;\n"
                "    return unit.alive() ? total : -1;\n"
                "}\n";
    }
    return text + "void main() {}\n";
}

long resident_kilobytes() {
    std::ifstream status("/proc/self/status");
    // "VmRSS:" has six characters, so substr(6) starts at the padding, which stol skips before it
    // stops at the unit: "VmRSS:   5120 kB" gives 5120.
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    // Reached when the file can't be opened or has no such line.
    return -1;
}

} // namespace

int main() {
    const int lines = 20000;
    const std::string text = generate_program(lines);
    Lexer lexer(text, "bench.zoq");
    Parser parser(lexer.tokenize(), &text);
    StatementList program = parser.parse_program();
    AnalysisContext context("bench.zoq");
    // Parsing and analysis run once, ahead of the timed loop; every index below is built from this
    // same program and model.
    const CompilationModel model = analyse_program(context, program);

    double best = 1e9;
    for (int run = 0; run < 5; ++run) {
        const auto start = std::chrono::steady_clock::now();
        const DeclarationIndex index = build_declaration_index(program, model);
        // The time is taken while the index is still alive, so destroying it at the end of the
        // iteration isn't counted.
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    // Hands free heap pages back to the system. Without it the next index could fill pages left
    // resident by the five timed runs, and the difference would come out too small.
    malloc_trim(0);
    const long before = resident_kilobytes();
    // Stays alive past the second reading, so its memory is still resident when measured; the
    // function count printed below comes from it too.
    const DeclarationIndex index = build_declaration_index(program, model);
    const long after = resident_kilobytes();
    // best is in seconds: 0.05 would print as 400000 lines/s and 50.0 ms.
    std::printf("declaration index of %d lines (%zu function records): %.0f lines/s, %.1f ms\n", lines,
                index.functions.size(), lines / best, best * 1000);
    std::printf("memory held by the index: %ld KiB (%.0f bytes a line)\n", after - before,
                (after - before) * 1024.0 / lines);
    return 0;
}
