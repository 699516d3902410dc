/*
 * Builds one small program for Android through the real command line, as debug and then as
 * release, and inspects the packages that come out. Each pass describes its folder as a CliCase,
 * hands it to run_cli_case and then opens the APK with archive tools. The release pass links to an
 * SDK folder made once at the start, so that preparation comes before the loop.
 */
#include "cli_runner.h"

#include "android_package/android_package_test_support.h"

#include "support/test_files.h"

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using ZOQ::Compiler::read_file;
using ZOQ::Compiler::Android::run_command;

// A program with an embedded pack built for Android through the whole build
// with the android-arm64 component that this build makes: in debug, the APK;
// in release also the App Bundle, with Debian's aapt2, a stub bundletool and
// the system JDK as the components.
TEST(AndroidBuild, WholeBuildsWriteTheirPackages) {
    const fs::path jdk = ZOQ::Compiler::Android::jdk_folder();
    const fs::path sdk = fs::path(ZOQ_BINARY_DIR) / "e2e/android_build_sdk";
    bool components = !jdk.empty() && fs::exists(ZOQ::Compiler::Android::debian_aapt2);
    if (components) {
        fs::remove_all(sdk);
        ZOQ::Compiler::Result<void> made = ZOQ::Compiler::Android::make_bundle_sdk(sdk, sdk.string() + "-stub");
        ASSERT_TRUE(made) << made.error();
    }
    // Debug has to come first: GTEST_SKIP returns from the whole test, so a machine without aapt2
    // or a JDK still gets the debug pass checked before the release pass is skipped.
    for (const char* mode : {"-C", "-c"}) {
        bool release = std::string(mode) == "-c";
        if (release && !components) GTEST_SKIP() << "aapt2 or the JDK is not installed";
        SCOPED_TRACE(mode);
        CliCase c{
            release ? "android_build_release" : "android_build_debug",
            {"-q", "-p", "android", mode, "game.zoq"},
            {{"bin/lib_android/android-arm64.zoqtarget", read_file(ZOQ_ANDROID_ARM64_COMPONENT)},
             {"work/game.zoq", "#pragma embed \"sounds.pack\"\nvoid main() {\n    println(\"hello\");\n}\n"},
             {"work/sounds.pack", "pack data"},
             {"work/game.ini", "[build]\nproduct_identifier=com.example.game\nproduct_name=Game\nandroid_icon=\n"}}};
        c.environment = {{"XDG_CONFIG_HOME", "{root}/config"}};
        if (release) {
            c.files.push_back({"bin/android/sdk", "", 0644, sdk.string()});
            c.files.push_back({"bin/android/jdk", "", 0644, jdk.string()});
        }
        CliResult result = run_cli_case(c);
        ASSERT_EQ(result.exit_code, 0) << result.out << result.err;
        const std::string apk = result.root + "/work/game.apk";
        // The names are compared in archive order, so a moved, added or missing entry fails as
        // well.
        EXPECT_EQ(run_command("unzip -Z1 " + apk).text,
                  "AndroidManifest.xml\nclasses.dex\nlib/arm64-v8a/libmain.so\nassets/zoq_embedded/sounds.pack\n"
                  "assets/zoq_embedded/index\n");
        // Bytes 16 to 18 of the ELF header: 3 0 is the little-endian file type of a shared object
        // and 183 the low byte of the machine number for AArch64.
        EXPECT_EQ(run_command("(unzip -p " + apk + " lib/arm64-v8a/libmain.so | od -An -tu1 -j16 -N3)").text,
                  "   3   0 183\n")
            << "an AArch64 shared object";
        if (ZOQ::Compiler::Android::tool_available("apksigner")) {
            EXPECT_EQ(run_command("apksigner verify --min-sdk-version 28 " + apk).status, 0);
        }
        EXPECT_EQ(fs::exists(result.root + "/work/game.aab"), release);
    }
}

} // namespace
