#include "native/precompiled_header.h"

#include "support/scratch_directory.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>

namespace ZOQ::Compiler {
namespace {

namespace fs = std::filesystem;

const std::string driver = "/opt/toolchain-0123456789abcdef/bin/x86_64-linux-gnu-clang++";
const std::vector<std::string> arguments = {"-O0", "-std=c++20"};

struct Sdk {
    ScratchDirectory scratch;
    fs::path root = scratch / "sdk-00000000000000aa";
    Sdk() {
        write_file(root / "api" / "zoq.hpp", "#pragma once\ninline int zoq_answer() { return 42; }\n");
        write_file(root / "native" / "crypto" / "monocypher.c", "int crypto_answer(void) { return 42; }\n");
    }
    fs::path build(fs::path& header, bool debug = true, const std::vector<std::string>& args = arguments) const {
        const Result<PrecompiledFiles> built = build_precompiled_header(driver, root, args, debug);
        header = built.value().header;
        return built->object;
    }
};

TEST(PrecompiledHeader, KeysNameModeToolchainAndArguments) {
    const std::string key = precompiled_header_key(driver, arguments, false);
    EXPECT_TRUE(std::regex_match(key, std::regex("release-toolchain-0123456789abcdef-[0-9a-f]{16}"))) << key;
    EXPECT_TRUE(precompiled_header_key(driver, arguments, true).starts_with("debug-toolchain-"));
    // Every argument counts, separated so that neighbours cannot merge, but
    // the console define: console and window builds share.
    for (const std::vector<std::string>& other :
         {std::vector<std::string>{"-O2", "-std=c++20"}, {"-O0-std=c++20"}, {"-O0", "-std=c++20", ""}})
        EXPECT_NE(precompiled_header_key(driver, other, false).substr(32), key.substr(32));
    for (const char* console : {"-DZOQ_APPLICATION_CONSOLE=0", "-DZOQ_APPLICATION_CONSOLE=1"})
        EXPECT_EQ(precompiled_header_key(driver, {"-O0", console, "-std=c++20"}, false), key);
}

TEST(PrecompiledHeader, BuiltOnceAndReused) {
    Sdk sdk;
    fs::path header;
    const fs::path object = sdk.build(header);
    EXPECT_EQ(object, sdk.root / "native" / "crypto" /
                          ("monocypher-" + precompiled_header_key(driver, arguments, true) + ".o"));
    EXPECT_EQ(header, sdk.root / "api" / ("zoq-" + precompiled_header_key(driver, arguments, false) + ".pch"));
    ASSERT_TRUE(fs::is_regular_file(object) && fs::is_regular_file(header));
    const auto object_time = fs::last_write_time(object), header_time = fs::last_write_time(header);

    fs::path again_header;
    EXPECT_EQ(sdk.build(again_header), object);
    EXPECT_EQ(again_header, header);
    EXPECT_EQ(fs::last_write_time(object), object_time);
    EXPECT_EQ(fs::last_write_time(header), header_time);

    // The other build mode shares the header and gets a cryptography object
    // of its own; other arguments get a pair of their own and leave this one.
    fs::path release_header;
    const fs::path release_object = sdk.build(release_header, false);
    EXPECT_NE(release_object, object);
    EXPECT_EQ(release_header, header);
    EXPECT_EQ(fs::last_write_time(header), header_time);
    fs::path other_header;
    EXPECT_NE(sdk.build(other_header, true, {"-O2", "-std=c++20"}), object);
    EXPECT_NE(other_header, header);
    EXPECT_TRUE(fs::is_regular_file(header));

    // Only the missing header is built again.
    fs::remove(header);
    EXPECT_EQ(sdk.build(again_header), object);
    EXPECT_EQ(again_header, header);
    EXPECT_EQ(fs::last_write_time(object), object_time);
}

// The header and the SDK object are built without the console define, so
// that console and window builds share them.
TEST(PrecompiledHeader, ConsoleAndWindowBuildsShareTheirFiles) {
    Sdk sdk;
    write_file(sdk.root / "api" / "zoq.hpp", "#pragma once\n#ifdef ZOQ_APPLICATION_CONSOLE\n#error the console define\n"
                                             "#endif\ninline int zoq_answer [[gnu::used]] () { return 42; }\n");
    PrecompiledFiles built[2];
    for (const char* console : {"0", "1"}) {
        std::vector<std::string> line = arguments;
        line.insert(line.end(), {"-DZOQ_STATIC_RUNTIME=2", std::string("-DZOQ_APPLICATION_CONSOLE=") + console});
        const Result<PrecompiledFiles> files = build_precompiled_header(driver, sdk.root, line, true);
        ASSERT_TRUE(files) << files.error();
        EXPECT_FALSE(files->header.empty());
        built[*console - '0'] = *files;
    }
    EXPECT_EQ(built[0].header, built[1].header);
    EXPECT_EQ(built[0].sdk_object, built[1].sdk_object);
    EXPECT_EQ(built[0].object, built[1].object);
}

TEST(PrecompiledHeader, FailedBuilds) {
    Sdk sdk;
    fs::path header;
    const fs::path object = sdk.build(header);
    ASSERT_FALSE(header.empty());

    // A cryptography source that does not compile: neither path, even with an old header.
    fs::remove(object);
    write_file(sdk.root / "native" / "crypto" / "monocypher.c", "not C\n");
    EXPECT_TRUE(sdk.build(header).empty());
    EXPECT_TRUE(header.empty());

    // A header that does not compile: the object alone.
    Sdk broken;
    write_file(broken.root / "api" / "zoq.hpp", "not C++\n");
    const fs::path only_object = broken.build(header);
    EXPECT_TRUE(fs::is_regular_file(only_object));
    EXPECT_TRUE(header.empty());
}

// Units compiled with the define that names the SDK object get it beside the
// header, built from the header with the plain define; other units need none,
// and an SDK object that does not compile fails the build.
TEST(PrecompiledHeader, SdkObjectWhenTheUnitsLinkIt) {
    Sdk sdk;
    write_file(sdk.root / "api" / "zoq.hpp", "#pragma once\n#if ZOQ_STATIC_RUNTIME != 2\n"
                                             "inline int zoq_answer [[gnu::used]] () { return 42; }\n#endif\n");
    std::vector<std::string> linking = arguments;
    linking.push_back("-DZOQ_STATIC_RUNTIME=2");
    const Result<PrecompiledFiles> built = build_precompiled_header(driver, sdk.root, linking, true);
    ASSERT_TRUE(built) << built.error();
    EXPECT_EQ(built->sdk_object, sdk.root / "api" / ("zoq-" + precompiled_header_key(driver, linking, false) + ".o"));
    ASSERT_TRUE(fs::is_regular_file(built->sdk_object));
    EXPECT_GT(fs::file_size(built->sdk_object), 0u);
    const Result<PrecompiledFiles> plain = build_precompiled_header(driver, sdk.root, arguments, true);
    ASSERT_TRUE(plain);
    EXPECT_TRUE(plain->sdk_object.empty());

    // The shared start-up: an object of its own that defines it after the
    // header; a start-up that does not compile fails.
    const std::string start_up = "inline int zoq_started [[gnu::used]] () { return zoq_answer(); }\n";
    const Result<PrecompiledFiles> started = build_precompiled_header(driver, sdk.root, linking, true, start_up);
    ASSERT_TRUE(started) << started.error();
    EXPECT_NE(started->sdk_object, built->sdk_object);
    EXPECT_TRUE(fs::is_regular_file(built->sdk_object));
    EXPECT_NE(read_file(started->sdk_object).find("zoq_startedv"), std::string::npos);
    EXPECT_FALSE(build_precompiled_header(driver, sdk.root, linking, true, "not C++\n"));

    Sdk broken;
    write_file(broken.root / "api" / "zoq.hpp", "#pragma once\n#if ZOQ_STATIC_RUNTIME != 2\nnot C++\n#endif\n");
    const Result<PrecompiledFiles> failed = build_precompiled_header(driver, broken.root, linking, true);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), "the SDK object could not be compiled");
}

} // namespace
} // namespace ZOQ::Compiler
