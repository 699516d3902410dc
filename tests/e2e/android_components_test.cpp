/*
 * Runs the component installer as a user would, against a repository on the loopback interface,
 * and checks the files, texts and exit codes it leaves. The fixture starts one repository for the
 * whole suite, and with_sources turns its addresses into -s settings that go behind the arguments
 * of a case. Terminal runs get an empty standard input, so questions meet end of file. The GUI run
 * is answered by a fake zenity instead: a queue file supplies the replies and a log shows what was
 * asked.
 */
#include "cli_runner.h"

#include "../fakes/zenity_log.h"
#include "android/components_test_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>

// zoq --android-components and --android-platforms against the loopback
// repository: the installed layout, the listing, the exit codes and the GUI
// questions through the fake zenity.

namespace ZOQ::Compiler::AndroidComponents {
namespace {

namespace fs = std::filesystem;

// The repository is static because SetUpTestSuite and TearDownTestSuite run once around the suite,
// while each test gets a fixture object of its own. A repository that is not ready fails each test
// in SetUp, before its body runs.
class AndroidComponentsCommand : public testing::Test {
protected:
    static void SetUpTestSuite() { repository_ = new LoopbackRepository; }
    static void TearDownTestSuite() { delete repository_; }
    void SetUp() override { ASSERT_TRUE(repository_->ready()) << "openssl and python3 are needed"; }

    // The settings that point the command at the loopback repository.
    static std::vector<std::string> with_sources(std::vector<std::string> arguments,
                                                 const std::string& bundletool_sha256 = {}) {
        // An empty bundletool_sha256 keeps the digest that the repository reports; a given one
        // replaces just that setting, which is how a mismatch is provoked.
        const ComponentSources sources = repository_->sources();
        for (const std::string& setting :
             {"application.android_repository_host=" + sources.repository_host,
              "application.android_catalogue_host=" + sources.catalogue_host,
              "application.android_bundletool_host=" + sources.bundletool_host,
              "application.android_bundletool_sha256=" +
                  (bundletool_sha256.empty() ? sources.bundletool_sha256 : bundletool_sha256),
              "application.android_ca_file=" + sources.network.ca_file}) {
            arguments.push_back("-s");
            arguments.push_back(setting);
        }
        return arguments;
    }

    static LoopbackRepository* repository_;
};

LoopbackRepository* AndroidComponentsCommand::repository_ = nullptr;

const char* const installed_message =
    "ZOQ Android components: The Android components are installed. ZOQ can now compile Android applications.\n";

TEST_F(AndroidComponentsCommand, InstallsBesideTheTool) {
    // The level and the licence are settled by options here, so the run needs no input.
    // progress.txt is relative to work/, the folder the program starts in.
    const CliResult result =
        run_cli_case({"android_components_install",
                      with_sources({"--android-components", "--android-api", "34", "--android-license-accepted",
                                    "--android-progress", "progress.txt"})});
    ASSERT_EQ(result.exit_code, 0) << result.out << result.err;
    EXPECT_EQ(result.err, "");
    EXPECT_TRUE(result.out.starts_with("Reading the Android SDK repository...\nFinding the Java development kit...\n"
                                       "Downloading the Android SDK platform 34...\n"))
        << result.out;
    EXPECT_TRUE(result.out.ends_with("The Android components are installed.\n" + std::string(installed_message)));
    const fs::path android = fs::path(result.root) / "bin/android";
    EXPECT_EQ(file_bytes(android / "components.txt"),
              "platform=android-34\nbuild-tools=34.0.1\njdk=OpenJDK17U-jdk.tar.gz\nbundletool=1.18.3\n");
    for (const char* path :
         {"sdk/platforms/android-34/android.jar", "sdk/build-tools/34.0.1/aapt2", "sdk/platform-tools/adb",
          "sdk/bundletool/bundletool.jar", "jdk/bin/java", "sdk/licenses/android-sdk-license"})
        EXPECT_TRUE(fs::is_regular_file(android / path)) << path;
    // Standard output keeps the whole sequence of steps, but the progress file holds just the last
    // one: each step replaces the one before it.
    EXPECT_EQ(file_bytes(fs::path(result.root) / "work/progress.txt"), "The Android components are installed.\n");
}

TEST_F(AndroidComponentsCommand, ListsPlatformsAndReportsFailures) {
    const CliResult listed =
        run_cli_case({"android_components_listing", with_sources({"--android-platforms", "levels.txt"})});
    EXPECT_EQ(listed.exit_code, 0) << listed.out;
    EXPECT_EQ(listed.out, "");
    // Each block runs from api to end. Level 36 has two licences, whose texts are joined with an
    // empty line between them.
    EXPECT_EQ(file_bytes(fs::path(listed.root) / "work/levels.txt"),
              "api 34\nTerms of the SDK.\nend\napi 36\nTerms of the SDK.\n\nPreview terms.\nend\n");
    EXPECT_FALSE(fs::exists(fs::path(listed.root) / "bin/android"));

    const CliResult unwritable =
        run_cli_case({"android_components_unwritable", with_sources({"--android-platforms", "missing/levels.txt"})});
    EXPECT_EQ(unwritable.exit_code, 73);
    EXPECT_EQ(unwritable.out, "error: unable to write missing/levels.txt\n");

    // Sixty-four hex digits have the shape of a SHA-256 digest, so the failure comes from
    // comparing the value with the downloaded file and not from its form.
    const std::string wrong(64, 'a');
    const CliResult mismatch = run_cli_case(
        {"android_components_mismatch",
         with_sources({"--android-components", "--android-api", "34", "--android-license-accepted"}, wrong)});
    EXPECT_EQ(mismatch.exit_code, 70);
    EXPECT_TRUE(mismatch.out.ends_with(
        "ZOQ Android components: error: the download of bundletool 1.18.3 does not match its published sha256 hash (" +
        repository_->digest("bundletool.jar") + " instead of " + wrong +
        "). Run ZOQ's \"Android components\" shortcut (zoq --android-components) to try again.\n"))
        << mismatch.out;
    EXPECT_FALSE(fs::exists(fs::path(mismatch.root) / "bin/android/components.txt"));

    // Standard input at its end: the offered level is taken, the licence is not accepted.
    const CliResult declined = run_cli_case({"android_components_declined", with_sources({"--android-components"})});
    // Declining is an ordinary outcome and exits with 0, unlike the mismatched download above with
    // 70.
    EXPECT_EQ(declined.exit_code, 0);
    EXPECT_TRUE(declined.out.ends_with(
        "Do you accept the Android SDK license? (yes/no): ZOQ Android components: The Android components were not "
        "installed. Run ZOQ's \"Android components\" shortcut (zoq --android-components) to install them later.\n"))
        << declined.out;
    EXPECT_NE(declined.out.find("  1. Android API level 34\n  2. Android API level 36\nNumber [1]: "),
              std::string::npos);
}

TEST_F(AndroidComponentsCommand, GuiAsksThroughTheDesktopDialogs) {
    // The same path that prepare_cli_case derives from the case name. It is needed before the run,
    // because the fake zenity is told its folder through the environment.
    const std::string root = std::string(ZOQ_BINARY_DIR) + "/e2e/android_components_gui";
    CliCase run{"android_components_gui", with_sources({"--android-components"})};
    run.program = "zoq_gui";
    // The first reply picks level 36, while the terminal run offers 34 as its default, so
    // platform=android-36 below shows that the answer was used.
    run.files.push_back({"zenity/queue", "0 Android API level 36\n0 \n0 \n0 \n0 \n0 \n"});
    const std::string saved_path = std::getenv("PATH");
    // The child inherits these variables from the test process. The fakes folder stands first in
    // PATH, so it is searched before any folder with a real zenity.
    setenv("PATH", (std::string(ZOQ_SOURCE_DIR) + "/tests/fakes:" + saved_path).c_str(), 1);
    setenv("FAKE_ZENITY_DIR", (root + "/zenity").c_str(), 1);
    const CliResult result = run_cli_case(run);
    setenv("PATH", saved_path.c_str(), 1);
    EXPECT_EQ(result.exit_code, 0) << result.out << result.err;
    EXPECT_EQ(file_bytes(fs::path(root) / "bin/android/components.txt").substr(0, 20), "platform=android-36\n");

    // The progress window is a child of its own that logs when it starts, so its
    // place among the questions depends on timing; the questions come in order.
    std::vector<std::string> dialogs;
    bool progress_window = false;
    for (const ZenityCall& call : read_zenity_log(root + "/zenity/log")) {
        std::string words;
        for (const std::string& word : call.arguments) words += (words.empty() ? "" : " ") + word;
        if (words.starts_with("--progress "))
            progress_window = true;
        else
            dialogs.push_back(words);
    }
    EXPECT_TRUE(progress_window);
    const std::vector<std::string> expected{
        "--list --title ZOQ Android components --text Android SDK platform to install",
        "--text-info --title Android SDK license (android-sdk-license)",
        "--question --title Android SDK license (android-sdk-license) --text Do you accept the Android SDK license?",
        "--text-info --title Android SDK license (android-sdk-preview-license)",
        "--question --title Android SDK license (android-sdk-preview-license)",
    };
    // There must be at least one dialog more than the five expected ones, the closing message;
    // stopping here also keeps the indexing below in range.
    ASSERT_GT(dialogs.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_TRUE(dialogs[i].starts_with(expected[i])) << dialogs[i];
    EXPECT_TRUE(dialogs.back().starts_with("--info --title ZOQ Android components --text The Android components are "
                                           "installed."))
        << dialogs.back();
}

} // namespace
} // namespace ZOQ::Compiler::AndroidComponents
