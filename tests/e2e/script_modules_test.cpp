// A program that requests the subscripts plugin (tests/script_modules): the
// build checks the bridge glue natively, caches what it leaves out, builds
// the runtime scripting API library and bundles the library; the program
// loads a module that calls the program and the engine through the glue.
#include "cli_runner.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

std::string read_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<fs::path> cached_exclusion_files() {
    std::vector<fs::path> files;
    const char* temporary = std::getenv("TMPDIR");
    const fs::path cache = fs::path(temporary ? temporary : "/tmp") / "ZOQ" / "cache";
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(cache, ignored))
        if (entry.path().filename().string().starts_with("scripting-api-")) files.push_back(entry.path());
    return files;
}

TEST(ScriptModules, ModuleCallsTheProgramAndTheEngineThroughTheGlue) {
    const std::string binary_dir = ZOQ_BINARY_DIR;
    CliCase c{"script_modules", {"-q", "-c", "game.zoq"}};
    c.files = {{"bin/lib_linux", "", 0644, binary_dir + "/lib_linux"},
               {"work/game.zoq", read_text(std::string(ZOQ_SOURCE_DIR) + "/tests/script_modules/game.zoq")}};
    // The first build checks the whole engine API natively: longer than the runner's limit of one run.
    const std::string root = prepare_cli_case(c);
    const std::string build =
        "cd " + root + "/work && " + root + "/bin/zoq -q -c game.zoq > " + root + "/build.txt 2>&1";
    ASSERT_EQ(std::system(build.c_str()), 0) << read_text(root + "/build.txt");
    EXPECT_TRUE(fs::is_regular_file(root + "/work/game/lib/subscripts/libsubscripts.so"));
    const std::string run = root + "/work/game/game > " + root + "/out.txt 2>&1";
    EXPECT_EQ(std::system(run.c_str()), 0);
    EXPECT_EQ(read_text(root + "/out.txt"), "42 2.5 true\n");

    // The declarations that the native compiler refused are cached and were left out.
    const std::vector<fs::path> cached = cached_exclusion_files();
    ASSERT_EQ(cached.size(), 1u);
    std::istringstream names(read_text(cached[0]));
    int count = 0;
    for (std::string name; std::getline(names, name); ++count) EXPECT_TRUE(name.starts_with("__zoq_api_")) << name;
    EXPECT_GT(count, 0);
}

} // namespace
