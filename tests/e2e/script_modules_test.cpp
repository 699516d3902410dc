// A program that requests the subscripts plugin (tests/script_modules): the
// build checks the bridge glue natively, caches what it leaves out, builds
// the runtime scripting API library and bundles the library; the program
// loads a module that calls the program and the engine through the glue.
#include "cli_runner.h"
#include "support/test_files.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

namespace fs = std::filesystem;
using ZOQ::Compiler::read_file;

namespace {

std::vector<fs::path> cached_exclusion_files() {
    std::vector<fs::path> files;
    const char* temporary = std::getenv("TMPDIR");
    const fs::path cache = fs::path(temporary ? temporary : "/tmp") / "ZOQ" / "cache";
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(cache, ignored))
        if (entry.path().filename().string().starts_with("scripting-api-")) files.push_back(entry.path());
    return files;
}

// Builds tests/script_modules/game.zoq for the target and runs it (through
// `runner` when it is not native).
void build_and_run(const std::string& name, const std::string& platform, const std::string& lib_folder,
                   const std::string& library, const std::string& runner, bool rebuild) {
    const std::string binary_dir = ZOQ_BINARY_DIR;
    CliCase c{name, {}};
    c.files = {{"bin/" + lib_folder, "", 0644, binary_dir + "/" + lib_folder},
               {"work/game.zoq", read_file(std::string(ZOQ_SOURCE_DIR) + "/tests/script_modules/game.zoq")}};
    // The first build checks the whole engine API natively: longer than the runner's limit of one run.
    const std::string root = prepare_cli_case(c);
    const std::string build =
        "cd " + root + "/work && " + root + "/bin/zoq -q -p " + platform + " -c game.zoq > " + root + "/build.txt 2>&1";
    ASSERT_EQ(std::system(build.c_str()), 0) << read_file(root + "/build.txt");
    EXPECT_TRUE(fs::is_regular_file(root + "/work/game/lib/" + library));
    const std::string executable = platform == "windows" ? "game.exe" : "game";
    const std::string run = "cd " + root + "/work/game && " + runner + "./" + executable + " > " + root +
                            "/out.txt 2> " + root + "/err.txt";
    EXPECT_EQ(std::system(run.c_str()), 0) << read_file(root + "/err.txt");
    std::string out = read_file(root + "/out.txt");
    std::erase(out, '\r');
    EXPECT_EQ(out, "42 2.5 true read\n"
                   "16 16 Ann! greets Bo Ann! 3 Cy true true\n"
                   "42 1 true 0 3 ERROR: Type mismatch for parameter 1\n"
                   "211 2 11 4 3 Di\n");

    // The declarations that the native compiler refused are cached and were left out.
    const std::vector<fs::path> cached = cached_exclusion_files();
    ASSERT_EQ(cached.size(), 1u);
    const std::string cached_names = read_file(cached[0]);
    std::istringstream names(cached_names);
    int count = 0;
    for (std::string name; std::getline(names, name); ++count) EXPECT_TRUE(name.starts_with("__zoq_api_")) << name;
    EXPECT_GT(count, 0);
    if (!rebuild) return;

    // A second build takes the cached exclusions as they are.
    ASSERT_EQ(std::system(build.c_str()), 0) << read_file(root + "/build.txt");
    EXPECT_EQ(read_file(root + "/build.txt"), "");
    EXPECT_EQ(read_file(cached[0]), cached_names);
}

TEST(ScriptModules, ModuleCallsTheProgramAndTheEngineThroughTheGlue) {
    build_and_run("script_modules", "linux", "lib_linux", "subscripts/libsubscripts.so", "", true);
}

// Also the start-up of a Windows program that carries the glue's units.
TEST(ScriptModules, WindowsProgramRunsTheModuleUnderWine) {
    const char* wine = "/usr/lib/wine/wine64";
    if (!fs::exists(wine)) GTEST_SKIP() << "wine64 missing";
    const char* temporary = std::getenv("TMPDIR");
    const std::string prefix = std::string(temporary ? temporary : "/tmp") + "/wine";
    build_and_run("script_modules_windows", "windows", "lib", "subscripts.dll",
                  "WINEPREFIX=" + prefix + " WINEDEBUG=-all " + wine + " ", false);
}

} // namespace
