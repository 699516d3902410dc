/*
 * Tests the driver mode without a toolchain, the limits and order of the settings checks, and the
 * lookup of runtime link arguments and target components. The lookup tests build small folder
 * trees in a scratch directory and compare the exact paths and arguments returned.
 */
#include "native/compiler_driver_mode.h"

#include "native/toolchain_location.h"
#include "support/scratch_directory.h"

#include <gtest/gtest.h>

namespace ZOQ::Compiler {
namespace {

TEST(CompilerDriverMode, ReportsAMissingToolchain) {
    // Test programs carry no toolchain pack.
    std::string message;
    EXPECT_EQ(run_native_compiler_mode({"hello.cpp"}, message), 1);
    EXPECT_EQ(message, "error: the native compiler is unavailable: this ZOQ executable does not carry the native "
                       "toolchain\n");
    // The same reason comes back bare here, while the driver mode wraps it in its own prefix and a
    // line feed.
    const Result<void> available = target_toolchain_available(host_target());
    ASSERT_FALSE(available);
    EXPECT_EQ(available.error(), "this ZOQ executable does not carry the native toolchain");
}

TEST(CompilerSettings, ChecksRangesInOrder) {
    struct Case {
        uint32_t jobs;
        const char* optimization;
        int32_t memory;
        uint32_t units;
        const char* priority;
        const char* message; // empty: accepted
    };
    // The accepted rows sit on the limits 0 and 64. From the row with uint32_t(-1) jobs on, each
    // row mends the value reported before it and leaves later ones bad, so the messages prove the
    // order of the checks. The last rows show that the optimization level is compared whole and by
    // case.
    const Case cases[] = {
        {64, "z", 0, 64, "normal", ""},
        {0, "3", 2000, 0, "low", ""},
        {65, "3", 2000, 0, "low", "compiler.jobs must be between 0 (automatic) and 64"},
        {uint32_t(-1), "x", -1, 65, "Low", "compiler.jobs must be between 0 (automatic) and 64"},
        {0, "x", -1, 65, "Low", "compiler.memory_per_job must be 0 (no limit) or a size in MB"},
        {0, "x", 0, uint32_t(-1), "Low", "compiler.units must be between 0 (automatic) and 64"},
        {0, "x", 0, 0, "Low", "compiler.priority must be low or normal"},
        {0, "3", 0, 0, "", "compiler.priority must be low or normal"},
        {0, "O3", 0, 0, "low", "compiler.optimization must be 0, 1, 2, 3, s or z"},
        {0, "S", 0, 0, "low", "compiler.optimization must be 0, 1, 2, 3, s or z"},
        {0, "", 0, 0, "low", "compiler.optimization must be 0, 1, 2, 3, s or z"},
        {0, "33", 0, 0, "low", "compiler.optimization must be 0, 1, 2, 3, s or z"},
    };
    for (const Case& c : cases) {
        const Result<NativeBuildSettings> accepted =
            validate_compiler_settings(c.jobs, c.optimization, c.memory, c.units, c.priority);
        EXPECT_EQ(accepted.ok(), *c.message == 0) << c.message;
        if (accepted) {
            EXPECT_EQ(accepted->jobs, c.jobs);
            EXPECT_EQ(accepted->optimization, c.optimization);
            EXPECT_EQ(accepted->memory_per_job, uint32_t(c.memory));
            // The std::string makes this a comparison of text; two plain char pointers would be
            // compared by address.
            EXPECT_EQ(accepted->low_priority, c.priority == std::string("low"));
        } else {
            EXPECT_EQ(accepted.error(), c.message);
        }
    }
}

TEST(ToolchainLocation, ReadsRuntimeLinkArguments) {
    ScratchDirectory dir;
    const std::filesystem::path driver = dir / "bin/x86_64-linux-gnu-clang++";
    const std::string libdir = (dir / "zoq/linux-x86_64/lib").string();
    // The file mixes both line endings, blank lines, a last line without an ending, and $LIBDIR at
    // the start, in the middle and twice in a row. The result starts with a -L argument that is
    // not in the file, drops the blank lines and leaves $ORIGIN as it is.
    write_file(libdir + "/link.txt", "-static-libstdc++\r\n\r\n$LIBDIR/libzoq_runtime.a\n-L$LIBDIR/"
                                     "extra\n\r\n-Wl,-rpath,$ORIGIN/lib\n$LIBDIR$LIBDIR");
    EXPECT_EQ(runtime_link_arguments(driver, host_target()),
              (std::vector<std::string>{"-L" + libdir, "-static-libstdc++", libdir + "/libzoq_runtime.a",
                                        "-L" + libdir + "/extra", "-Wl,-rpath,$ORIGIN/lib", libdir + libdir}));
    // The list is empty for a driver whose name ends in -cc, and for a Windows target, although
    // the folder tree is the same.
    EXPECT_TRUE(runtime_link_arguments(dir / "bin/x86_64-linux-gnu-cc", host_target()).empty());
    EXPECT_TRUE(runtime_link_arguments(driver, parse_target("windows", "")).empty());
}

TEST(ToolchainLocation, FindsTargetComponentsBesideTheToolFirst) {
    ScratchDirectory dir;
    const std::filesystem::path tool = dir / "bin";
    const TargetInfo arm64 = parse_target("android", "arm64"), arm = parse_target("android", "arm");
    // The arm64 lookups build on one another: nothing is found at first, then the file in the
    // parent folder, and then the one under release, which wins although the parent's file is
    // still there.
    EXPECT_EQ(find_target_component(tool, arm64), "");
    std::filesystem::create_directories(tool / "lib_android/android-arm64.zoqtarget"); // a folder does not count
    write_file(dir / "lib_android/android-arm64.zoqtarget", "parent");
    EXPECT_EQ(find_target_component(tool, arm64), dir / "lib_android/android-arm64.zoqtarget");
    write_file(dir / "release/lib_android/android-arm64.zoqtarget", "release");
    EXPECT_EQ(find_target_component(tool, arm64), dir / "release/lib_android/android-arm64.zoqtarget");
    // The arm file exists only beside the tool, so this shows that the tool's own folder is
    // searched too.
    write_file(tool / "lib_android/android-arm.zoqtarget", "beside");
    EXPECT_EQ(find_target_component(tool, arm), tool / "lib_android/android-arm.zoqtarget");
}

} // namespace
} // namespace ZOQ::Compiler
