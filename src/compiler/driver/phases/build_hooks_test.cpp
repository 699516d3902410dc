/*
 * Tests the choice of a hook's command, its splitting into words, and the result of running it.
 * The first two go through tables of cases, and the last starts real processes through sh, so it
 * needs a system that has one.
 */
#include "driver/phases/build_hooks.h"

#include <Poco/AutoPtr.h>
#include <Poco/Util/MapConfiguration.h>

#include <gtest/gtest.h>

using namespace ZOQ::Compiler;

TEST(BuildHooks, MostSpecificPresentKeyWins) {
    // The configuration is reference counted; the AutoPtr takes over the first reference and
    // releases it at the end of the test.
    Poco::AutoPtr<Poco::Util::MapConfiguration> config(new Poco::Util::MapConfiguration);
    config->setString("build.postcommand", "post");
    // Present but empty: it must hide the general post command in debug builds, while release
    // builds still get post.
    config->setString("build.postcommand_linux_debug", "");
    config->setString("build.precommand_windows", "pre-win");
    // Keys are case-sensitive, so this one answers for Windows and not for windows.
    config->setString("build.prepack_command_Windows_release", "pack-W");
    config->setString("base", "tool");
    // The configuration expands the reference when the value is read, giving tool --pack.
    config->setString("build.prepack_command_linux", "${base} --pack");
    struct Case {
        const char *hook, *platform, *mode, *command;
    } cases[] = {
        {"postcommand", "linux", "debug", ""},           {"postcommand", "linux", "release", "post"},
        {"precommand", "linux", "release", ""},          {"precommand", "windows", "debug", "pre-win"},
        {"precommand", "windows", "release", "pre-win"}, {"prepack_command", "Windows", "release", "pack-W"},
        {"prepack_command", "windows", "release", ""},   {"prepack_command", "linux", "debug", "tool --pack"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(build_hook_command(*config, c.hook, c.platform, c.mode), c.command)
            << c.hook << " " << c.platform << " " << c.mode;
}

// Covers the edges of splitting: a double space or a trailing one gives an empty argument, leading
// spaces give none, and quotes inside a word join its parts, so a"b c"d is the single word ab cd.
TEST(BuildHooks, WordSplitting) {
    struct Case {
        std::string command, program;
        std::vector<std::string> arguments;
    } cases[] = {
        {"tool \"a b\" c", "tool", {"a b", "c"}},
        {"tool a  b", "tool", {"a", "", "b"}},
        {"tool a ", "tool", {"a", ""}},
        {"   tool a", "tool", {"a"}},
        {"a\"b c\"d", "ab cd", {}},
    };
    for (const Case& c : cases) {
        std::string program;
        std::vector<std::string> arguments;
        split_command_words(c.command, program, arguments);
        EXPECT_EQ(program, c.program) << c.command;
        EXPECT_EQ(arguments, c.arguments) << c.command;
    }
}

TEST(BuildHooks, RunsCommandsAndReportsStatus) {
    EXPECT_TRUE(run_hook_command(""));
    EXPECT_TRUE(run_hook_command("sh -c \"exit 0\""));
    EXPECT_FALSE(run_hook_command("sh -c \"echo hook output; exit 3\""));
    // A program that cannot be started must also come back as false, not as an exception.
    EXPECT_FALSE(run_hook_command("/nonexistent/zoq-hook"));
    EXPECT_EQ(build_hook_failure_message("prepack_command"), "error: prepackage command failed");
    EXPECT_EQ(build_hook_failure_message("postcommand"), "error: postbuild command failed");
}
