// A program edited between two builds: the second build takes the objects of
// the unchanged parts of its program unit from the compiler cache.
#include "cli_runner.h"
#include "support/test_files.h"

#include <gtest/gtest.h>

#include <cstdlib>

using ZOQ::Compiler::read_file;
using ZOQ::Compiler::write_file;

namespace {

TEST(EditedBuild, ProgramPrintsWhatTheEditChanged) {
    const std::string binary_dir = ZOQ_BINARY_DIR;
    const std::string script = read_file(std::string(ZOQ_SOURCE_DIR) + "/benchmarks/build/inventory.zoq");
    CliCase c{"edited_build", {}};
    c.files = {{"bin/lib_linux", "", 0644, binary_dir + "/lib_linux"}};
    const std::string root = prepare_cli_case(c);
    auto build_and_run = [&](const std::string& text) {
        write_file(root + "/work/shop.zoq", text);
        const std::string build = "cd " + root + "/work && " + root + "/bin/zoq -q -c shop.zoq > " + root +
                                  "/build.txt 2>&1 && cd shop && ./shop > " + root + "/out.txt 2>&1";
        EXPECT_EQ(std::system(build.c_str()), 0) << read_file(root + "/build.txt") << read_file(root + "/out.txt");
        return read_file(root + "/out.txt");
    };
    const std::string cheap = "bool is_cheap(Item@ item) { return item.price < 20; }";
    const size_t at = script.find(cheap);
    ASSERT_NE(at, std::string::npos);
    std::string edited = script;
    edited.replace(at, cheap.size(), "bool is_cheap(Item@ item) { return item.price < 50; }");
    const std::string before = build_and_run(script), after = build_and_run(edited);
    EXPECT_NE(before.find("\ncheap: bread, rope\n"), std::string::npos) << before;
    EXPECT_NE(after.find("\ncheap: bread, rope, healing, hammer\n"), std::string::npos) << after;
}

} // namespace
