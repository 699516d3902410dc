#include "cli_runner.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

namespace {

std::string command_output(const std::string& command) {
    std::string text;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) text.append(buffer, got);
        ::pclose(pipe);
    }
    return text;
}

// Whether the file has at least `line` lines.
bool has_line(const std::string& path, long line) {
    std::ifstream in(path);
    std::string text;
    long count = 0;
    while (count < line && std::getline(in, text)) ++count;
    return in && count == line;
}

// A debug build kept with -k: in a backtrace, script code stands at script
// lines and generated code at lines of the kept C++, and every file a frame
// names (outside the system's libraries) exists with that line.
TEST(Debugger, BacktraceNamesExistingLines) {
    if (std::system("command -v gdb > /dev/null 2>&1") != 0) GTEST_SKIP() << "gdb is not installed";
    const CliCase c{"debugger_backtrace",
                    {"-q", "-s", "build.linux_bundle=0", "-C", "-k", "game.zoq"},
                    {{"work/game.zoq", "int depth(int n)\n{\n\tassert(n > 5);\n\treturn depth(n - 1);\n}\n"
                                       "void main()\n{\n\tdepth(2);\n}\n"}}};
    const CliResult built = run_cli_case(c);
    ASSERT_EQ(built.exit_code, 0) << built.err;
    const std::string trace = command_output("cd " + built.root +
                                             "/work && timeout 120 gdb -nx -batch -ex 'catch throw' "
                                             "-ex run -ex bt ./game 2>&1");
    const std::regex frame(R"(^#\d+ .* at (\S+):(\d+)$)");
    bool script_frame = false, generated_frame = false;
    size_t frames = 0;
    std::istringstream lines(trace);
    for (std::string line; std::getline(lines, line);) {
        std::smatch match;
        if (!std::regex_match(line, match, frame)) continue;
        const std::string file = match[1];
        if (file.front() != '/') continue; // the C library's own sources
        ++frames;
        EXPECT_TRUE(has_line(file, std::stol(match[2]))) << line;
        script_frame = script_frame || file == built.root + "/work/game.zoq";
        generated_frame = generated_frame || file == built.root + "/work/game.generated.cpp";
    }
    EXPECT_GT(frames, 0u) << trace;
    EXPECT_TRUE(script_frame) << trace;
    EXPECT_TRUE(generated_frame) << trace;
}

} // namespace
