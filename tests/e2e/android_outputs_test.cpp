/*
 * Checks what Android builds leave on disk when a setting is wrong, a write fails, builds race or
 * a keystore holds several keys. The tests take their common files from android_case and call
 * prepare_cli_case, start_cli_case and finish_cli_case one by one, since work has to happen
 * between the steps. Preparing comes first because it empties the case folder; keystores, mounts
 * and odd files are added after it, and then the process is started. Results are judged from exit
 * codes, error texts, the files in the output folder and the signers that apksigner and jarsigner
 * report.
 */
#include "cli_runner.h"

#include "android_package/android_package_test_support.h"

#include "support/test_files.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <random>
#include <set>
#include <sys/mount.h>
#include <thread>

namespace {

namespace fs = std::filesystem;
using ZOQ::Compiler::read_file;
using ZOQ::Compiler::write_file;
using ZOQ::Compiler::Android::run_command;
using ZOQ::Compiler::Android::tool_available;

constexpr char program[] = "void main() {\n    println(\"hello\");\n}\n";
constexpr char settings[] = "[build]\nproduct_identifier=com.example.game\nproduct_name=Game\nandroid_icon=\n";

// An Android case: the arm64 component beside the tool, `game.zoq` with its
// settings in work/, and a settings folder of its own for the debug key.
CliCase android_case(const std::string& name, std::vector<std::string> arguments, std::string ini = settings) {
    CliCase c{name,
              std::move(arguments),
              {{"bin/lib_android/android-arm64.zoqtarget", read_file(ZOQ_ANDROID_ARM64_COMPONENT)},
               {"work/game.zoq", program},
               {"work/game.ini", std::move(ini)}}};
    // Expanded to a folder inside the case when the process starts, so the debug key does not come
    // from the settings folder of the user who runs the tests.
    c.environment = {{"XDG_CONFIG_HOME", "{root}/config"}};
    return c;
}

std::string random_bytes(size_t size) {
    // The fixed seed gives the same bytes on each run. Random data hardly compresses, so the size
    // asked for is close to the size it takes in a package.
    std::mt19937_64 generator(7);
    std::string bytes(size, '\0');
    for (char& byte : bytes) byte = char(generator());
    return bytes;
}

// The partial files a build left in `folder`.
std::vector<std::string> partial_files(const fs::path& folder) {
    // The folder must exist, as directory_iterator throws otherwise. The mark is searched anywhere
    // in the name, so what stands before and after it does not matter.
    std::vector<std::string> found;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        if (entry.path().filename().string().find(".zoq-partial-") != std::string::npos)
            found.push_back(entry.path().filename().string());
    return found;
}

// The SHA-256 digest of the certificate that signs an APK.
std::string apk_certificate(const fs::path& apk) {
    std::string text = run_command("apksigner verify --print-certs " + apk.string()).text;
    // The digest follows the label as 64 hex digits, two for each of its 32 bytes. Without the
    // label the whole output of the tool is returned instead.
    const std::string label = "certificate SHA-256 digest: ";
    size_t at = text.find(label);
    return at == std::string::npos ? text : text.substr(at + label.size(), 64);
}

// Files that must be files, an alias the keystore lacks and an icon that is
// not what its name says: each refused with its path, before any output.
TEST(AndroidOutputs, BadSettingFilesAreRefusedBeforeAnyOutput) {
    if (!tool_available("keytool")) GTEST_SKIP() << "keytool is not installed";
    const std::string base = "[build]\nproduct_identifier=com.example.game\nproduct_name=Game\n";
    // The rows with a keystore use -c (release), the others -C (debug). The ini of a row names the
    // one file that must be refused; the other entries the loop creates lie unused in its folder.
    struct Row {
        const char* name;
        const char* mode;
        std::string ini;
        std::string error; // "{root}" is the case folder
    } rows[] = {
        {"android_cert_folder", "-c",
         base + "android_icon=\nandroid_signature_cert=keys\nandroid_signature_password=pass:secret12\n",
         "unable to read the release keystore {root}/work/keys: Is a directory"},
        {"android_icon_folder", "-C", base + "android_icon=icon.png\n",
         "unable to read the Android icon {root}/work/icon.png: Is a directory"},
        {"android_additions_folder", "-C", base + "android_icon=\nandroid_manifest_additions=more.xml\n",
         "unable to read build.android_manifest_additions: {root}/work/more.xml: Is a directory"},
        {"android_icon_not_png", "-C", base + "android_icon=art.png\n",
         "the Android icon {root}/work/art.png is not a PNG image"},
        {"android_key0_keystore", "-c",
         base + "android_icon=\nandroid_signature_cert=key0.p12\nandroid_signature_password=secret12\n",
         "the release keystore {root}/work/key0.p12 holds no key with the alias \"game\", the alias that signs the "
         "packages (it holds key0); rename the key with keytool -changealias -alias <old alias> -destalias game"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CliCase c = android_case(row.name, {"-q", "-p", "android", row.mode, "game.zoq"}, row.ini);
        // Not run_cli_case: it would empty the folder and start the tool at once, with no chance
        // to add the entries below.
        const std::string root = prepare_cli_case(c);
        for (const char* folder : {"keys", "icon.png", "more.xml"}) fs::create_directories(root + "/work/" + folder);
        write_file(root + "/work/art.png", "GIF89a not a png");
        ZOQ::Compiler::Android::CommandOutput made =
            run_command("keytool -genkeypair -keyalg RSA -keysize 2048 -validity 30 -storetype PKCS12 "
                        "-storepass secret12 -alias key0 -dname CN=Key0 -keystore " +
                        root + "/work/key0.p12");
        ASSERT_EQ(made.status, 0) << made.text;
        CliResult result = finish_cli_case(c, start_cli_case(c, ""), "");
        EXPECT_EQ(result.exit_code, 70) << result.err;
        std::string error = row.error;
        // Six is the length of "{root}". The error of each row holds the mark once; without it
        // find would give npos and replace would throw.
        error.replace(error.find("{root}"), 6, root);
        EXPECT_NE(result.err.find(error), std::string::npos) << result.err;
        EXPECT_FALSE(fs::exists(root + "/work/game.apk"));
        EXPECT_TRUE(partial_files(root + "/work").empty());
    }
}

// A full disk and SIGTERM while the APK is written leave the previous APK as
// it was and no partial file.
TEST(AndroidOutputs, FailedWritesKeepThePreviousPackage) {
    // The output goes to work/out, so that this folder alone can become a small file system while
    // the sources stay on the normal disk.
    CliCase c = android_case("android_output_replacement",
                             {"-q", "-p", "android", "-C", "-s", "build.output_basename=out/game", "game.zoq"});
    const std::string root = prepare_cli_case(c);
    const fs::path out = root + "/work/out";
    fs::create_directories(out);
    // Mounting needs privileges. When it fails, out stays a plain folder, the full-disk part is
    // left out and the rest still runs.
    bool mounted = ::mount("tmpfs", out.c_str(), "tmpfs", 0, "size=4m") == 0;
    // An early failure must not leave the mount behind for the next run.
    struct Unmount {
        const fs::path& at;
        bool active;
        // Also runs when an ASSERT returns early. MNT_DETACH takes the mount out of the tree even
        // while a file in it is still open.
        ~Unmount() {
            if (active) ::umount2(at.c_str(), MNT_DETACH);
        }
    } unmount{out, mounted};
    CliResult first = finish_cli_case(c, start_cli_case(c, ""), "");
    ASSERT_EQ(first.exit_code, 0) << first.err;
    const std::string previous = read_file(out / "game.apk");

    // 48 << 20 is 50331648 bytes, twelve times the 4 MiB of the tmpfs. In the SIGTERM part the
    // size also makes the APK take longer to write, which gives the polling time to see the
    // partial file.
    write_file(root + "/work/big.dat", random_bytes(48 << 20));
    write_file(root + "/work/game.zoq", std::string("#pragma asset \"big.dat\"\n") + program);
    if (mounted) {
        CliResult full = finish_cli_case(c, start_cli_case(c, ""), "");
        EXPECT_EQ(full.exit_code, 70);
        EXPECT_NE(full.err.find("No space left on device"), std::string::npos) << full.err;
        EXPECT_EQ(read_file(out / "game.apk"), previous);
        EXPECT_TRUE(partial_files(out).empty());
        ::umount2(out.c_str(), MNT_DETACH);
        // The guard has nothing left to do. Detaching uncovers the plain folder beneath, which
        // never held the APK, so the previous package is put there again for the SIGTERM part.
        unmount.active = false;
        fs::create_directories(out);
        write_file(out / "game.apk", previous);
    }

    // SIGTERM as soon as the partial APK appears.
    int child = start_cli_case(c, "term-");
    bool seen = false;
    // Up to 120000 waits of 500 microseconds, at least 60 seconds in all, which is as long as the
    // default time limit of the run itself.
    for (int k = 0; k < 120000 && !seen; ++k) {
        seen = !partial_files(out).empty();
        if (!seen) std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    // Without a sighting no signal is sent, but the child is still waited for below, so it does
    // not outlive the test.
    if (seen) ::kill(child, SIGTERM);
    CliResult terminated = finish_cli_case(c, child, "term-");
    EXPECT_TRUE(partial_files(out).empty());
    if (!mounted) GTEST_SKIP() << "no tmpfs could be mounted here, so the full-disk case did not run";
    if (!seen) GTEST_SKIP() << "the build wrote its APK before the test saw the partial file";
    EXPECT_NE(terminated.exit_code, 0);
    EXPECT_EQ(read_file(out / "game.apk"), previous);
}

// Eight first debug builds of one user at once sign with one key.
TEST(AndroidOutputs, ConcurrentFirstDebugBuildsShareOneKey) {
    if (!tool_available("apksigner")) GTEST_SKIP() << "apksigner is not installed";
    constexpr int builds = 8;
    CliCase warm = android_case("android_concurrent_keys", {"-q", "-p", "android", "-C", "game.zoq"});
    for (int k = 0; k < builds; ++k) {
        warm.files.push_back({"work/g" + std::to_string(k) + ".zoq", program});
        warm.files.push_back({"work/g" + std::to_string(k) + ".ini", settings});
    }
    const std::string root = prepare_cli_case(warm);
    // The compiler cache is filled first, with a key folder of its own.
    warm.environment = {{"XDG_CONFIG_HOME", "{root}/warm-config"}};
    // This run writes to warm-config, so the key folder of the eight builds is still missing when
    // they start.
    ASSERT_EQ(finish_cli_case(warm, start_cli_case(warm, "warm-"), "warm-").exit_code, 0);

    std::vector<CliCase> cases;
    std::vector<int> children;
    for (int k = 0; k < builds; ++k) {
        // The copies keep the name and with it the folder. prepare_cli_case is not called again,
        // as it would delete the files they share.
        CliCase c = warm;
        c.arguments = {"-q", "-p", "android", "-C", "g" + std::to_string(k) + ".zoq"};
        c.environment = {{"XDG_CONFIG_HOME", "{root}/config"}};
        cases.push_back(c);
    }
    // All are started before one is waited for, or they would not overlap. The number in the tag
    // gives each its own stream files, such as 3-stderr.txt.
    for (int k = 0; k < builds; ++k) children.push_back(start_cli_case(cases[k], std::to_string(k) + "-"));
    std::set<std::string> certificates;
    for (int k = 0; k < builds; ++k) {
        CliResult result = finish_cli_case(cases[k], children[k], std::to_string(k) + "-");
        EXPECT_EQ(result.exit_code, 0) << result.err;
        certificates.insert(apk_certificate(root + "/work/g" + std::to_string(k) + ".apk"));
    }
    EXPECT_EQ(certificates.size(), 1u);
}

// A keystore holding several entries signs the APK and the App Bundle with
// the one named "game".
TEST(AndroidOutputs, ReleaseOutputsAreSignedByTheGameEntry) {
    const fs::path jdk = ZOQ::Compiler::Android::jdk_folder();
    if (jdk.empty() || !fs::exists(ZOQ::Compiler::Android::debian_aapt2) || !tool_available("apksigner"))
        GTEST_SKIP() << "aapt2, apksigner or the JDK is not installed";
    const fs::path sdk = fs::path(ZOQ_BINARY_DIR) / "e2e/android_outputs_sdk";
    fs::remove_all(sdk);
    ZOQ::Compiler::Result<void> made = ZOQ::Compiler::Android::make_bundle_sdk(sdk, sdk.string() + "-stub");
    ASSERT_TRUE(made) << made.error();
    // The common settings end with a newline inside [build], so the two keystore keys join that
    // section.
    CliCase c =
        android_case("android_two_key_keystore", {"-q", "-p", "android", "-c", "game.zoq"},
                     std::string(settings) + "android_signature_cert=keys.p12\nandroid_signature_password=secret12\n");
    c.files.push_back({"bin/android/sdk", "", 0644, sdk.string()});
    c.files.push_back({"bin/android/jdk", "", 0644, jdk.string()});
    const std::string root = prepare_cli_case(c);
    // The other entry goes in first, so a build that took the first key would fail the test.
    // "game:Game Key" splits at the colon into the alias game and the name Game Key, whose blank
    // is why the shell command quotes it.
    for (const char* entry : {"other:Other Key", "game:Game Key"}) {
        std::string alias(entry, std::strchr(entry, ':')), name(std::strchr(entry, ':') + 1);
        ZOQ::Compiler::Android::CommandOutput added =
            run_command("keytool -genkeypair -keyalg RSA -keysize 2048 -validity 30 -storetype PKCS12 "
                        "-storepass secret12 -keystore " +
                        root + "/work/keys.p12 -alias " + alias + " -dname 'CN=" + name + "'");
        ASSERT_EQ(added.status, 0) << added.text;
    }
    CliResult result = finish_cli_case(c, start_cli_case(c, ""), "");
    ASSERT_EQ(result.exit_code, 0) << result.err;
    ZOQ::Compiler::Android::CommandOutput apk =
        run_command("apksigner verify --print-certs " + root + "/work/game.apk");
    EXPECT_NE(apk.text.find("certificate DN: CN=Game Key"), std::string::npos) << apk.text;
    ZOQ::Compiler::Android::CommandOutput bundle =
        run_command("jarsigner -verify -verbose -certs " + root + "/work/game.aab");
    // With -verbose and -certs jarsigner prints the certificates of the signed entries, so the
    // check that follows for Other Key covers the whole bundle.
    EXPECT_NE(bundle.text.find("CN=Game Key"), std::string::npos) << bundle.text;
    EXPECT_EQ(bundle.text.find("CN=Other Key"), std::string::npos) << bundle.text;
}

} // namespace
