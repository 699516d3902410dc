/*
 * Runs real command lines through Poco's parser and checks what handleOption leaves behind in the
 * application's mode and assets, the shared option state and the configuration. A second part
 * tries the key check directly. The option state is global and outlives each application, so the
 * helper resets it before each parse.
 */
#include "driver/cli/application_options.h"

#include "driver/cli/option_state.h"
#include "driver/cli/zoq_application.h"

#include <Poco/AutoPtr.h>
#include <Poco/Util/OptionException.h>

#include <gtest/gtest.h>

using namespace ZOQ::Compiler;

namespace {

// Processes a command line the way program_main does.
Poco::AutoPtr<zoq_application> processed(std::vector<std::string> arguments) {
    // Without the reset, include directories and flags of an earlier command line would still be
    // there, since handleOption appends to lists and never clears a flag.
    option_state() = OptionState{};
    // Poco takes the first argument as the command name, so a placeholder goes in front. It must
    // be inserted before the pointers are collected, because the insertion moves the strings.
    arguments.insert(arguments.begin(), "zoq");
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    Poco::AutoPtr<zoq_application> application = new zoq_application(false);
    // The options are parsed inside init, so the style has to be set before it.
    application->setUnixOptions(true);
    application->init(static_cast<int>(argv.size()), argv.data());
    return application;
}

TEST(ApplicationOptions, FillTheOptionState) {
    // Mixes short, long and "--name=value" forms. The last word is no option and is left as the
    // script argument.
    auto application = processed({"-a",
                                  "first.wav",
                                  "-A",
                                  "manual.txt",
                                  "--asset=second.wav",
                                  "-I",
                                  "lib",
                                  "-i",
                                  "extra.vsk",
                                  "-I",
                                  "../common",
                                  "--arch",
                                  "amd64",
                                  "-p",
                                  "windows",
                                  "-C",
                                  "-k",
                                  "--android-api",
                                  "30",
                                  "game.vsk"});
    // The order a, A, asset on the command line must survive in the one list, with only the -A
    // entry marked as a document.
    ASSERT_EQ(application->assets.size(), 3u);
    EXPECT_EQ(application->assets[0].argument, "first.wav");
    EXPECT_FALSE(application->assets[0].document);
    EXPECT_EQ(application->assets[1].argument, "manual.txt");
    EXPECT_TRUE(application->assets[1].document);
    EXPECT_EQ(application->assets[2].argument, "second.wav");
    EXPECT_EQ(application->assets[2].declaring_file, "");
    EXPECT_EQ(application->assets[2].line, 0);

    const OptionState& state = option_state();
    EXPECT_EQ(state.include_directories, (std::vector<std::string>{"lib", "../common"}));
    EXPECT_EQ(state.forced_includes, (std::vector<std::string>{"extra.vsk"}));
    EXPECT_EQ(state.architecture_word, "amd64");
    EXPECT_EQ(state.platform_word, "windows");
    EXPECT_TRUE(state.debug_build);
    EXPECT_TRUE(state.keep_cpp_requested);
    EXPECT_EQ(state.android_api_level, 30);
    EXPECT_EQ(application->mode, ApplicationMode::compile);
    // -k takes no value, so the bound key exists but is empty; code that asks for it has to test
    // its presence.
    EXPECT_TRUE(application->config().hasProperty("compiler.keep_cpp"));
    EXPECT_EQ(application->config().getString("compiler.keep_cpp"), "");
}

TEST(ApplicationOptions, ModesFollowTheLastModeOption) {
    // Poco allows one Application object at a time. Each temporary here is destroyed at the end of
    // its statement, before the next one is built.
    EXPECT_EQ(processed({})->mode, ApplicationMode::none);
    EXPECT_EQ(processed({"--android-platforms", "levels.txt"})->mode, ApplicationMode::android_components);
    EXPECT_EQ(option_state().android_platforms_file, "levels.txt");
    EXPECT_EQ(processed({"--android-components", "-c"})->mode, ApplicationMode::compile);
    // --version stops the parsing, so --help is not seen, although it comes last.
    EXPECT_EQ(processed({"-c", "--version", "--help"})->mode, ApplicationMode::version);
}

TEST(ApplicationOptions, SetSplitsAtTheFirstEqualsSign) {
    auto application = processed({"-s", "a=b=c", "--set", "name", "-s", "build.x=", "--set=compiler.units=3"});
    // The default "missing" in the next two checks tells a key stored with an empty value from a
    // key that was not stored.
    EXPECT_EQ(application->config().getString("a"), "b=c");
    EXPECT_EQ(application->config().getString("name", "missing"), "");
    EXPECT_EQ(application->config().getString("build.x", "missing"), "");
    EXPECT_EQ(application->config().getString("compiler.units"), "3");
}

TEST(CompilerKeys, OnlyTheKnownCompilerKeysPass) {
    for (const char* key : {"compiler.keep_cpp", "compiler.jobs", "compiler.optimization", "compiler.memory_per_job",
                            "compiler.units", "compiler.priority", "compiler", "Compiler.x", "compilers.x", "build.x"})
        EXPECT_NO_THROW(check_compiler_key(key)) << key;
    // Each key here starts with "compiler." but differs from the known ones: a cut-off name, no
    // name, another case and an extra level.
    for (const char* key : {"compiler.job", "compiler.", "compiler.JOBS", "compiler.jobs.x"})
        EXPECT_THROW(check_compiler_key(key), Poco::Util::UnknownOptionException) << key;
}

} // namespace
