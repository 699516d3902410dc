/*
 * Runs zoq_hand_generated through the CLI runner and checks what the native compilation leads to:
 * a program that runs, or an error placed at a line of the script. Both tests pass their cases
 * through hand_generated(), which names the program and adds the library folders it needs.
 */
#include "cli_runner.h"
#include "program_texts.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

const std::string binary_dir = ZOQ_BINARY_DIR;

CliCase hand_generated(CliCase c) {
    c.program = "zoq_hand_generated";
    c.files.push_back({"bin/lib_linux", "", 0644, binary_dir + "/lib_linux"});
    c.files.push_back({"bin/lib", "", 0644, binary_dir + "/lib"});
    return c;
}

TEST(HandGeneratedProgram, BuildsAndRuns) {
    const CliResult result =
        run_cli_case(hand_generated({"builds", {"-c", "game.vsk", "-q"}, {{"work/game.vsk", "void main() {}\n"}}}));
    ASSERT_EQ(result.exit_code, 0) << result.err;
    const fs::path program = fs::path(result.root) / "work/game/game";
    ASSERT_TRUE(fs::is_regular_file(program));
    FILE* pipe = ::popen(program.c_str(), "r");
    std::string out(256, '\0');
    // Cut to the bytes really read, or the comparison below would see the padding NULs too.
    out.resize(std::fread(out.data(), 1, out.size(), pipe));
    // pclose gives a wait status, so the exit code has to be extracted; 3 is what the entry
    // function of the main unit returns.
    EXPECT_EQ(WEXITSTATUS(::pclose(pipe)), 3);
    EXPECT_EQ(out, ZOQ::Compiler::expected_program_output);
}

TEST(HandGeneratedProgram, CompileErrorsAtTheScriptLine) {
    const CliCase cases[] = {
        hand_generated({"error_without_kept_cpp",
                        {"-c", "game.vsk", "-q"},
                        {{"work/game.vsk", "void main() { broken(); }\n"}},
                        70,
                        exactly(""),
                        matching("Compilation error: file: game.vsk\r\nline: 41 \\(12\\)\r\nERROR: use of undeclared "
                                 "identifier 'undeclared_name'\r\n\r\n[^]*Native compilation failed\\.\n")}),
        hand_generated({"error_with_kept_cpp",
                        {"-c", "game.vsk", "-q", "--keep-cpp"},
                        {{"work/game.vsk", "void main() { broken(); }\n"}},
                        70,
                        exactly(""),
                        matching("Compilation error: file: game.vsk\r\nline: 41 \\(12\\)\r\n[^]*Native compilation "
                                 "failed\\. Generated C\\+\\+ inspection location: {root}/work/game/"
                                 "game\\.generated\\.cpp\n")}),
    };
    for (const CliCase& c : cases) {
        const CliResult result = run_cli_case(c);
        check_cli_case(c);
        EXPECT_FALSE(fs::exists(fs::path(result.root) / "work/game/game")) << c.name;
    }
}

} // namespace
