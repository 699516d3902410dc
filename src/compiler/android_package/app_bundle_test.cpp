/*
 * Tests the search for and running of Android tools, the layout of the base module and a complete
 * bundle build. The layout test works on entries in memory, while the bundle test runs the real
 * tools in a scratch directory and skips its main part when javac or aapt2 is not installed.
 */
#include "android_package/android_package_test_support.h"
#include "android_package/android_tools.h"
#include "android_package/app_bundle.h"
#include "android_package/signing_identity.h"

#include "support/scratch_directory.h"

#include <gtest/gtest.h>

namespace ZOQ::Compiler::Android {

namespace fs = std::filesystem;

// 36.0.0 is an empty folder and 37.0.0 holds just a symbolic link to the tool, so both are passed
// over and 35.0.0 wins over 34.0.0. A missing SDK gives an empty path.
TEST(AndroidTools, FindsTheGreatestBuildToolsFolderWithAapt2) {
    ScratchDirectory scratch;
    EXPECT_TRUE(find_aapt2(scratch / "no sdk").empty());
    write_file(scratch / "sdk/build-tools/34.0.0/aapt2", "");
    write_file(scratch / "sdk/build-tools/35.0.0/aapt2", "");
    fs::create_directories(scratch / "sdk/build-tools/36.0.0");
    fs::create_directories(scratch / "sdk/build-tools/37.0.0");
    fs::create_symlink(scratch / "sdk/build-tools/35.0.0/aapt2", scratch / "sdk/build-tools/37.0.0/aapt2");
    EXPECT_EQ(find_aapt2(scratch / "sdk"), scratch / "sdk/build-tools/35.0.0");
}

// `cat` would add whatever came in on standard input, so an output of exactly "a b\n" shows that
// there was none. That line comes from standard error, and it must survive the exit status of 1.
TEST(AndroidTools, RunToolCollectsBothStreamsAndGivesNoInput) {
    Result<ToolRun> run =
        run_tool("sh", {"-c", "cat; echo \"$ZOQ_TOOL_VALUE\" >&2; exit 1"}, "/", {{"ZOQ_TOOL_VALUE", "a b"}});
    ASSERT_TRUE(run);
    EXPECT_FALSE(run->succeeded);
    EXPECT_EQ(run->output, "a b\n");
    Result<ToolRun> missing = run_tool("/nonexistent/tool", {}, "", {});
    // Either an error or an unsuccessful run will do for a program that does not exist.
    EXPECT_FALSE(missing && missing->succeeded);
}

// "classes.txt" starts like a dex file but is none, and "resources.arsc" belongs in an APK, so
// both must be absent from the result. Three inputs are stored, yet no output may be.
TEST(AppBundle, BaseModuleLayout) {
    std::vector<ZipEntry> apk{{"AndroidManifest.xml", "m"}, {"resources.arsc", "r", true, 4},
                              {"classes.dex", "d1"},        {"classes2.dex", "d2"},
                              {"classes.txt", "x"},         {"lib/arm64-v8a/libmain.so", "so", true, 16384},
                              {"assets/a.dat", "a"},        {"res/drawable/icon.png", "i", true, 4}};
    std::string resources = "pb";
    std::vector<std::string> names;
    for (const ZipEntry& entry : base_module_entries("proto", &resources, apk)) {
        names.push_back(entry.name);
        EXPECT_FALSE(entry.stored);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"manifest/AndroidManifest.xml", "resources.pb", "dex/classes.dex",
                                               "dex/classes2.dex", "lib/arm64-v8a/libmain.so", "assets/a.dat",
                                               "res/drawable/icon.png"}));
}

TEST(AppBundle, ReleaseBundleIsBuiltAndSignedByJarsigner) {
    ScratchDirectory scratch;
    BundleTools tools{scratch / "sdk", scratch / "jdk", scratch / "work"};
    // The missing tools end the build before the entries or the keystore are used, so neither has
    // to be real here.
    Result<void> missing = build_app_bundle(tools, {}, scratch / "k.jks", "p", scratch / "game.aab");
    ASSERT_FALSE(missing);
    EXPECT_NE(missing.error().find("needs the Android components"), std::string::npos);

    tools.jdk_folder = jdk_folder();
    if (tools.jdk_folder.empty() || !fs::exists(debian_aapt2)) GTEST_SKIP() << "javac or aapt2 is not installed";
    Result<void> sdk = make_bundle_sdk(scratch / "sdk", scratch / "stub");
    ASSERT_TRUE(sdk) << sdk.error();

    // A shell would split or alter the space, dollar sign and quotes, so signing succeeds only if
    // the password arrives unchanged.
    const std::string password = "pa ss$word'\"!";
    ASSERT_TRUE(create_release_key(scratch / "game.jks", password, "CN=Game"));
    std::vector<ZipEntry> entries = sample_package_entries(false);
    entries.push_back({"classes2.dex", "dex\n035 second"});
    // The second round finds the bundle and work files of the first and must replace them.
    for (int build = 0; build < 2; ++build) {
        Result<void> bundled = build_app_bundle(tools, entries, scratch / "game.jks", password, scratch / "game.aab");
        ASSERT_TRUE(bundled) << bundled.error();
    }
    CommandOutput verified =
        run_command(tools.jdk_folder.string() + "/bin/jarsigner -verify " + (scratch / "game.aab").string());
    EXPECT_EQ(verified.status, 0) << verified.text;
    EXPECT_NE(verified.text.find("jar verified."), std::string::npos) << verified.text;
    CommandOutput listed = run_command("unzip -l " + (scratch / "game.aab").string());
    for (const char* name : {"base/manifest/AndroidManifest.xml", "base/resources.pb", "base/dex/classes2.dex",
                             "base/lib/arm64-v8a/libmain.so", "base/assets/data.dat", "META-INF/GAME.RSA"})
        EXPECT_NE(listed.text.find(name), std::string::npos) << name << "\n" << listed.text;
    EXPECT_EQ(listed.text.find("base/resources.arsc"), std::string::npos);

    // A wrong password gets past aapt2 and bundletool and shows up in the last step, as the prefix
    // of the message proves.
    Result<void> wrong = build_app_bundle(tools, entries, scratch / "game.jks", "wrong", scratch / "game.aab");
    ASSERT_FALSE(wrong);
    EXPECT_EQ(wrong.error().rfind("jarsigner could not sign the bundle: ", 0), 0u) << wrong.error();
}

} // namespace ZOQ::Compiler::Android
