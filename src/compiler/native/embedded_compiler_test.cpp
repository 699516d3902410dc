/*
 * Runs small self-contained units through the embedded compiler in this process and checks the
 * result code and the printed text. A helper lays each unit over the file system as an in-memory
 * file and names that file as the input. The expectations cover both diagnostic layouts, printed
 * plans, refused command lines, a crash and compiles on several threads. The driver path does not
 * exist on disk and the units include no headers, so no installed toolchain is needed.
 */
#include "native/embedded_compiler.h"

#include "support/scratch_directory.h"

#include <gtest/gtest.h>
#include <thread>

namespace ZOQ::Compiler {
namespace {

// No toolchain is installed for these tests: self-contained units only.
const std::string driver = "/nonexistent/bin/x86_64-linux-gnu-clang++";

struct CompileRun {
    int result;
    std::string output;
};

// The path is added behind the options and also names the in-memory file, so the driver's input
// argument finds the text without a file on disk.
CompileRun compile(const std::string& text, std::vector<std::string> arguments = {"-fsyntax-only"},
                   bool script_diagnostics = true, const std::string& path = "/zoq-build/game.unit0.cpp") {
    arguments.push_back(path);
    std::string output;
    const int result = run_embedded_compiler(driver, arguments, output, {{path, text, script_diagnostics}});
    return {result, output};
}

TEST(EmbeddedCompiler, MapsDiagnosticsToScriptPositions) {
    struct Case {
        const char* name;
        std::string text;
        std::string expected;
    };
    const std::string message = "ERROR: use of undeclared identifier 'missing'\r\n\r\n";
    // In int f() { return missing; } the name starts at column 18, which is reported where no tag
    // applies. A tag before the error on the same line replaces it: location(3, 7) gives 7. The
    // malformed tag has two spaces before its column, so the compiler's own column stays: 18 plus
    // the 47 characters of comment and space in front of return is 65.
    const Case cases[] = {
        {"line directive", "#line 12 \"game.vsk\"\nint f() { return missing; }\n",
         "file: game.vsk\r\nline: 12 (18)\r\n" + message},
        {"column tag before the error",
         "#line 3 \"game.vsk\"\nint f() { /* zoq_function_scope_guard.location(3, 7); */ return missing; }\n",
         "file: game.vsk\r\nline: 3 (7)\r\n" + message},
        {"column tag after the error",
         "#line 3 \"game.vsk\"\nint f() { return missing; /* zoq_function_scope_guard.location(3, 7); */ }\n",
         "file: game.vsk\r\nline: 3 (18)\r\n" + message},
        {"column tag on the previous line",
         "#line 3 \"game.vsk\"\n// zoq_function_scope_guard.location(3, 7);\nint f() { return missing; }\n",
         "file: game.vsk\r\nline: 4 (18)\r\n" + message},
        {"column tag with a malformed column",
         "#line 3 \"game.vsk\"\nint f() { /* zoq_function_scope_guard.location(3,  7) */ return missing; }\n",
         "file: game.vsk\r\nline: 3 (65)\r\n" + message},
        {"warning",
         "#line 5 \"lib/util.vsk\"\nint f(int a) { if (a = 1) return 2; return 3; }\nint g() { return missing; }\n",
         "file: lib/util.vsk\r\nline: 5 (22)\r\nWARNING: using the result of an assignment as a condition without "
         "parentheses\r\n\r\n"},
    };
    for (const Case& c : cases) {
        const CompileRun run = compile(c.text, {"-fsyntax-only", "-Wparentheses"});
        EXPECT_EQ(run.result, 1) << c.name;
        // The warning case goes on with an error from its second function, so the output is
        // compared by its start. That error also makes the result 1 there.
        EXPECT_TRUE(run.output.starts_with(c.expected)) << c.name << ":\n" << run.output;
    }
}

TEST(EmbeddedCompiler, PrintsFourNotesAndUnplacedDiagnostics) {
    std::string overloads;
    for (int i = 0; i < 6; ++i) overloads += "void f(int (*)[" + std::to_string(i + 1) + "]);\n";
    const CompileRun run = compile(overloads + "void g() { f(1.5); }\n", {"-fsyntax-only", "-Wno-zoq-unknown"});
    size_t notes = 0;
    for (size_t at = run.output.find("INFO: "); at != std::string::npos; at = run.output.find("INFO: ", at + 1))
        ++notes;
    EXPECT_EQ(notes, 4u) << run.output;
    // A warning about an option belongs to no source position, so it comes without the file and
    // line lines.
    EXPECT_TRUE(run.output.starts_with("WARNING: unknown warning option '-Wno-zoq-unknown'")) << run.output;
    EXPECT_NE(run.output.find("\r\n\r\nfile: /zoq-build/game.unit0.cpp\r\nline: 7 ("), std::string::npos) << run.output;
}

TEST(EmbeddedCompiler, KeepsClangLayoutWithoutScriptDiagnostics) {
    const CompileRun run = compile("#line 12 \"game.vsk\"\nint f() { return missing; }\n", {"-fsyntax-only"}, false);
    EXPECT_EQ(run.result, 1);
    // The line directive holds in Clang's own layout too, so the place reads game.vsk:12:18 and
    // not the in-memory path.
    EXPECT_NE(run.output.find("game.vsk:12:18: error: use of undeclared identifier 'missing'"), std::string::npos)
        << run.output;
}

TEST(EmbeddedCompiler, RejectsWhatItCannotRun) {
    ScratchDirectory dir;
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        std::string path;
        std::string expected;
    };
    const Case cases[] = {
        {"unknown option", {"-fsyntax-only", "--no-such-option"}, "/zoq-build/a.cpp", "unknown argument"},
        {"assembly",
         {"-c", "-o", (dir / "a.o").string()},
         "/zoq-build/a.s",
         "error: the embedded native toolchain cannot run the 'clang::as' step\n"},
    };
    for (const Case& c : cases) {
        const CompileRun run = compile("int x;\n", c.arguments, false, c.path);
        EXPECT_EQ(run.result, 1) << c.name;
        EXPECT_NE(run.output.find(c.expected), std::string::npos) << c.name << ": " << run.output;
    }
    std::string output;
    // Neither an argument nor a source names an input here, so the call goes around the helper,
    // which would add both.
    EXPECT_EQ(run_embedded_compiler(driver, {"-fsyntax-only"}, output, {}), 1);
    EXPECT_NE(output.find("no input files"), std::string::npos) << output;
}

TEST(EmbeddedCompiler, ShowsThePlanWithoutRunningIt) {
    ScratchDirectory dir;
    // A linking plan names this program as the linker, so its link job runs in process.
    const std::string self = "\"" + std::filesystem::read_symlink("/proc/self/exe").string() + "\" ";
    const CompileRun run = compile("int main() {}\n", {"-###", "-o", (dir / "a.out").string()}, false);
    EXPECT_EQ(run.result, 0);
    EXPECT_NE(run.output.find("\"-cc1\" \"-triple\" \"x86_64-unknown-linux-gnu\""), std::string::npos) << run.output;
    EXPECT_NE(run.output.find(self), std::string::npos) << run.output;
    EXPECT_FALSE(std::filesystem::exists(dir / "a.out"));
    // Compiling with -c plans no link job, so this program's path must be missing from the plan.
    const CompileRun object = compile("int x;\n", {"-###", "-c", "--target=x86_64-w64-mingw32"}, false);
    EXPECT_NE(object.output.find("\"-triple\" \"x86_64-w64-windows-gnu\""), std::string::npos) << object.output;
    EXPECT_EQ(object.output.find(self), std::string::npos) << object.output;
}

TEST(EmbeddedCompiler, SurvivesACrashingCompile) {
    const CompileRun crash = compile("#pragma clang __debug crash\n", {"-fsyntax-only"}, false);
    EXPECT_EQ(crash.result, 70);
    EXPECT_NE(crash.output.find("error: the embedded native compiler crashed during the 'clang' step\n"),
              std::string::npos)
        << crash.output;
    // A second compile in the same process shows that the crash left the compiler usable.
    EXPECT_EQ(compile("int ok;\n", {"-fsyntax-only"}, false).result, 0);
}

TEST(EmbeddedCompiler, ConcurrentCompilesKeepTheirOwnDiagnostics) {
    // The vector has its full size before the threads start, so each thread writes an element of
    // its own and none of them moves.
    std::vector<CompileRun> runs(4);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < runs.size(); ++i)
        threads.emplace_back([&runs, i] {
            const std::string name = "missing" + std::to_string(i);
            runs[i] = compile("#line 1 \"unit" + std::to_string(i) + ".vsk\"\nint f() { return " + name + "; }\n",
                              {"-fsyntax-only"}, true, "/zoq-build/u" + std::to_string(i) + ".cpp");
        });
    for (std::thread& thread : threads) thread.join();
    // The whole output is compared, so a diagnostic that strayed in from another thread would fail
    // the test.
    for (size_t i = 0; i < runs.size(); ++i)
        EXPECT_EQ(runs[i].output, "file: unit" + std::to_string(i) +
                                      ".vsk\r\nline: 1 (18)\r\nERROR: use of undeclared "
                                      "identifier 'missing" +
                                      std::to_string(i) + "'\r\n\r\n");
}

} // namespace
} // namespace ZOQ::Compiler
