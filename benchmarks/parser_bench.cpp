// Lexes and parses a generated 100,000-line program and prints lines per
// second for the lexer, the parser and both together (best of five runs), and
// the peak memory of one lex and parse that keeps what a build keeps: line
// origins, the parser with its tokens, and the syntax tree.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <malloc.h>
#include <string>

#include "frontend/lexer.h"
#include "frontend/parser.h"

using namespace ZOQ::Compiler;

namespace {

// Blocks of 25 lines: a class with fields and methods, then a function with
// loops, branches, calls and arrays.
std::string generate_program(int lines) {
    std::string text;
    for (int n = 0; n * 25 < lines; ++n) {
        std::string i = std::to_string(n);
        text += "class Unit" + i +
                " : Base {\n"
                "    int hits = " +
                i +
                ";\n"
                "    array<string>@ names;\n"
                "    Unit" +
                i +
                "(int start) { hits = start * 2 + 1; }\n"
                "    bool alive() const { return hits > 0 && names !is null; }\n"
                "    void hit(int amount = 1) {\n"
                "        hits -= amount;\n"
                "        if (hits < 0) hits = 0;\n"
                "    }\n"
                "}\n"
                "int score" +
                i +
                "(const string &in name, float weight) {\n"
                "    int total = 0;\n"
                "    for (int k = 0; k < 10; k++) {\n"
                "        total += k * int(weight) % 7;\n"
                "    }\n"
                "    int[] values = {1, 2, 3, total};\n"
                "    foreach (int v : values) total = total + v << 1;\n"
                "    switch (total % 3) {\n"
                "    case 0: total++; break;\n"
                "    default: total--;\n"
                "    }\n"
                "    Unit" +
                i + "@ unit = Unit" + i +
                "(total);\n"
                "    unit.hit(amount: 2);\n"
                "    return unit.alive() ? total : -1;\n"
                "}\n";
    }
    return text;
}

// Kilobytes of the named figure of /proc/self/status ("VmRSS", "VmHWM").
long status_kilobytes(const std::string& name) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(name + ":", 0) == 0) return std::stol(line.substr(name.size() + 1));
    return -1;
}

// Bytes that lexing and parsing `text` add at their peak.
long peak_bytes(const std::string& text) {
    malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5"; // resets the peak to the current size
    const long before = status_kilobytes("VmRSS");
    {
        std::vector<LineOrigin> origins;
        const SharedName file("/home/player/games/bench/bench.zoq");
        for (int32_t line = 1; line <= int32_t(std::count(text.begin(), text.end(), '\n')); ++line)
            origins.push_back({file, line});
        std::vector<Token> tokens = Lexer(text, file, &origins).tokenize();
        Parser parser(std::move(tokens), &text);
        StatementList program = parser.parse_program();
    }
    return (status_kilobytes("VmHWM") - before) * 1024;
}

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

int main() {
    const std::string text = generate_program(100000);
    const double lines = double(std::count(text.begin(), text.end(), '\n'));
    const long peak = peak_bytes(text);
    double best_lex = 1e9, best_parse = 1e9;
    size_t statements = 0;
    for (int run = 0; run < 5; ++run) {
        auto start = std::chrono::steady_clock::now();
        Lexer lexer(text, "bench.zoq");
        std::vector<Token> tokens = lexer.tokenize();
        best_lex = std::min(best_lex, seconds_since(start));
        start = std::chrono::steady_clock::now();
        Parser parser(std::move(tokens), &text);
        StatementList program = parser.parse_program();
        best_parse = std::min(best_parse, seconds_since(start));
        if (parser.has_errors() || lexer.has_errors()) {
            std::fprintf(stderr, "generated program has errors\n");
            return 1;
        }
        statements = program.size();
    }
    std::printf("lines: %.0f (%zu top-level declarations, %zu bytes)\n", lines, statements, text.size());
    std::printf("lexer:  %12.0f lines/s\n", lines / best_lex);
    std::printf("parser: %12.0f lines/s\n", lines / best_parse);
    std::printf("total:  %12.0f lines/s\n", lines / (best_lex + best_parse));
    std::printf("peak memory: %.1f MB, %.1f bytes per source byte\n", peak / 1e6, double(peak) / double(text.size()));
    return 0;
}
