// Prints the time to preprocess a generated tree of scripts: a main script
// including every file by wildcard, each file with comments, conditionals,
// pragmas, includes of its neighbours and a native block.

#include "frontend/preprocessor.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace ZOQ::Compiler;

namespace {

constexpr int file_count = 200;
// A file has 5 lines of head and 50 blocks of 10, so 505 lines; 200 files make 101,000. A change
// to the block text below must keep its 10 lines for this count to hold.
constexpr int blocks_per_file = 50; // 10 lines each

std::string script(int index) {
    std::string text = "// part " + std::to_string(index) + "\n";
    // Each part includes the next one and the last wraps around, (199 + 1) % 200 = 0, so the
    // includes form a ring. Preprocessing ends only if a file already taken is not expanded again.
    text += "#include \"part" + std::to_string((index + 1) % file_count) + ".zoq\"\n";
    // The brace inside the character literal has no partner: finding the end of the native block
    // takes more than counting braces.
    text += "scriptcpp void native" + std::to_string(index) + "() {\n    int braces = '{';\n}\n";
    for (int block = 0; block < blocks_per_file; ++block) {
        text += "#if linux\n";
        text += "int value" + std::to_string(block) + " = " + std::to_string(block) + "; /* comment */\n";
        text += "#endif\n";
        // main defines both names, so the "linux" line above is kept and this body is dropped.
        text += "#if_not desktop\nskipped();\n#endif\n";
        text += "#pragma config key" + std::to_string(block) + " = \"value\"\n";
        text += "string s = \"// not a comment\"; // a comment\n";
        text += "void f" + std::to_string(block) + "() {\n}\n";
    }
    return text;
}

} // namespace

int main() {
    fs::path root = fs::temp_directory_path() / ("zoq_preprocessor_bench_" + std::to_string(getpid()));
    fs::create_directories(root / "parts");
    // Each stream is a temporary that closes at the end of its statement, so the files are fully
    // written before the first timed run.
    for (int i = 0; i < file_count; ++i)
        std::ofstream(root / "parts" / ("part" + std::to_string(i) + ".zoq")) << script(i);
    std::ofstream(root / "main.zoq") << "#include \"parts/*.zoq\"\nvoid main() {}\n";

    using clock = std::chrono::steady_clock;
    constexpr int runs = 20;
    double best = 1e9, total = 0;
    size_t lines = 0, bytes = 0;
    for (int run = 0; run < runs; ++run) {
        // A new context for each run keeps definitions from carrying over, and setting it up stays
        // outside the timed part.
        PreprocessorContext context({});
        context.define("linux");
        context.define("desktop");
        auto start = clock::now();
        PreprocessResult result = preprocess_script(context, root / "main.zoq", {});
        double ms = std::chrono::duration<double, std::milli>(clock::now() - start).count();
        lines = result.line_origins.size();
        bytes = result.text.size();
        best = std::min(best, ms);
        total += ms;
    }
    fs::remove_all(root);
    std::printf("preprocessor: %d files, %zu lines, %zu bytes out, best %.2f ms, mean %.2f ms over %d runs "
                "(%.0f lines/ms)\n",
                file_count + 1, lines, bytes, best, total / runs, runs, lines / best);
}
