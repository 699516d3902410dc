#include "cli_runner.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

namespace fs = std::filesystem;

namespace {

const std::string binary_dir = ZOQ_BINARY_DIR;

// The per-target library folders beside the compiler, linked to the build's.
std::vector<CaseFile> project(std::vector<CaseFile> files) {
    files.push_back({"bin/lib_linux", "", 0644, binary_dir + "/lib_linux"});
    files.push_back({"bin/lib", "", 0644, binary_dir + "/lib"});
    return files;
}

const CaseFile script{"work/game.vsk", "void main() {}\n"};

std::string hook(const std::string& name, const std::string& command) { return "build." + name + "=" + command; }

CliCase fake(CliCase c) {
    c.program = "zoq_fake_compiler";
    return c;
}

std::set<std::string> tree(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        names.insert(entry.path().lexically_relative(folder).generic_string() + (entry.is_directory() ? "/" : ""));
    return names;
}

std::string run(const std::string& command) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        out.append(buffer, n);
    pclose(pipe);
    return out;
}

size_t bundle_folders() {
    const char* tmp = std::getenv("TMPDIR");
    fs::path cache = fs::path(tmp && *tmp ? tmp : "/tmp") / "ZOQ" / "cache";
    size_t count = 0;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(cache, error))
        count += entry.path().filename().string().rfind("bundle-", 0) == 0;
    return count;
}

} // namespace

class PipelineCase : public ::testing::TestWithParam<CliCase> {};

TEST_P(PipelineCase, Runs) { check_cli_case(GetParam()); }

const std::string success = "Success!: Release build succeeded in [0-9]+ms, saved to ";

INSTANTIATE_TEST_SUITE_P(
    Build, PipelineCase,
    ::testing::Values(
        fake({"phases_console_lines_and_hooks",
              {"-c", "game.vsk", "-s", hook("precommand_linux", "echo pre"), "-s",
               hook("prepack_command", "sh -c \"echo pack $0\" arg"), "-s", hook("postcommand_linux_release", "echo post")},
              project({script}),
              0,
              matching("compiling...\n\\[analyse\\]\npre\n\\[generate\\]\n\\[native\\]\npack arg\ncopying libraries...\npost\n" +
                       success + "{root}/work/game/game\n")}),
        fake({"quiet_build_prints_no_console_lines",
              {"-c", "game.vsk", "-Q"},
              project({script}),
              0,
              exactly("[analyse]\n[generate]\n[native]\n")}),
        fake({"gui_key_hides_console_lines",
              {"-c", "game.vsk", "-q", "-s", "application.gui"},
              project({script}),
              0,
              exactly("[analyse]\n[generate]\n[native]\n")}),
        fake({"failing_precommand_stops_before_generation",
              {"-c", "game.vsk", "-q", "-s", hook("precommand", "false")},
              project({script}),
              70,
              exactly("[analyse]\n"),
              exactly("Compilation error: error: prebuild command failed\n")}),
        fake({"failing_postcommand_fails_the_build",
              {"-c", "game.vsk", "-q", "-s", hook("postcommand", "sh -c \"echo said; exit 3\"")},
              project({script}),
              70,
              exactly("[analyse]\n[generate]\n[native]\nsaid\n"),
              exactly("Compilation error: error: postbuild command failed\n")}),
        fake({"asset_and_pack_errors_at_their_lines",
              {"-c", "game.vsk", "-q"},
              project({{"work/game.vsk", "#pragma asset \"a.ogg;../up.ogg\"\n#pragma asset \"none.ogg\"\n"
                                         "#pragma embed \"none.pack\"\nvoid main() {}\n"},
                       {"work/a.ogg", "a"}}),
              70,
              exactly("[analyse]\n[generate]\n"),
              matching("[^]*line: 1 \\(1\\)\r\nERROR: asset destination escapes the output directory\r\n[^]*"
                       "line: 2 \\(1\\)\r\nERROR: unable to locate asset 'none.ogg'\r\n[^]*"
                       "line: 3 \\(1\\)\r\nERROR: unable to locate embedded pack 'none.pack'\r\n[^]*")}),
        fake({"target_without_toolchain_stops_first",
              {"-c", "game.vsk", "-q", "-p", "ios"},
              project({script}),
              70,
              exactly(""),
              matching("[^]*file: game.vsk\r\nline: 0 \\(0\\)\r\nERROR: [^]+\r\n[^]*")}),
        CliCase{"missing_include_is_a_diagnostic_of_the_real_tool",
                {"-c", "game.vsk"},
                project({{"work/game.vsk", "void main() {}\n#include \"absent.vsk\"\n"}}),
                70,
                exactly("compiling...\n"),
                matching("[^]*file: game.vsk\r\nline: 2 \\(1\\)\r\nERROR: unable to locate include 'absent.vsk'\r\n[^]*")},
        fake({"program_would_overwrite_an_extensionless_script",
              {"-c", "game", "-q", "-s", "build.linux_bundle=0"},
              project({{"work/game", "void main() {}\n"}}),
              70,
              exactly("[analyse]\n"),
              matching("Compilation error: error: the program would overwrite the script {root}/work/game; [^]*\n")}),
        fake({"native_ui_program_without_the_library",
              {"-c", "game.vsk", "-q"},
              {script, {"work/more.vsk", ""}, {"bin/lib_linux/libphonon.so", "x"},
               {"bin/lib_linux/third_party_notices.txt", "n"}, {"work/game.vsk", "// uses_native_ui\nvoid main() {}\n"}},
              70,
              exactly("[analyse]\n[generate]\n[native]\n"),
              exactly("Compilation error: error: unable to bundle required native libraries: this program uses the native "
                      "UI library, but {root}/bin/lib_linux/libzoq_native_ui.so is missing\n")})),
    [](const auto& info) { return info.param.name; });

TEST(PipelineBundles, ModesGiveTheirTreesAndArchives) {
    const size_t bundles_before = bundle_folders();
    struct Mode {
        std::string platform, mode;
        std::set<std::string> files; // below work/
    };
    const std::vector<Mode> modes = {
        {"linux", "0", {"game", "game.vsk", "data.txt"}},
        {"linux", "1", {"data.txt", "game.vsk", "game/", "game/game", "game/data.txt", "game/lib/", "game/lib/libphonon.so",
                        "game/lib/third_party_notices.txt"}},
        {"linux", "2", {"data.txt", "game.vsk", "game.tar.gz"}},
        {"linux", "3", {"data.txt", "game.vsk", "game/", "game/game", "game/data.txt", "game/lib/", "game/lib/libphonon.so",
                        "game/lib/third_party_notices.txt", "game.tar.gz"}},
        {"windows", "2", {"data.txt", "game.vsk", "game.zip"}},
    };
    for (const Mode& m : modes) {
        SCOPED_TRACE(m.platform + " mode " + m.mode);
        CliCase c = fake({"bundle_" + m.platform + "_" + m.mode,
                          {"-c", "game.vsk", "-q", "-p", m.platform, "-s", "build.linux_bundle=" + m.mode, "-s",
                           "build.windows_bundle=" + m.mode, "-a", "data.txt"},
                          project({script, {"work/data.txt", "d"}})});
        CliResult result = run_cli_case(c);
        ASSERT_EQ(result.exit_code, 0) << result.err;
        fs::path work = fs::path(result.root) / "work";
        std::set<std::string> files = tree(work);
        EXPECT_EQ(files, m.files);
        if (files.count("game.tar.gz")) {
            EXPECT_EQ(run("tar -tvzf " + (work / "game.tar.gz").string() + " | awk '{print $1, $6}'"),
                      "-rw-r--r-- data.txt\n-rwxr-xr-x game\ndrwxr-xr-x lib/\n-rw-r--r-- lib/libphonon.so\n"
                      "-rw-r--r-- lib/third_party_notices.txt\n");
        }
        if (files.count("game.zip")) {
            EXPECT_EQ(run("python3 -c \"import zipfile,sys; z=zipfile.ZipFile(sys.argv[1]); "
                          "print(' '.join(i.filename for i in z.infolist())); assert z.testzip() is None\" " +
                          (work / "game.zip").string()),
                      "data.txt game.exe lib/ lib/nvdacontrollerclient64.dll lib/phonon.dll lib/saapi64.dll "
                      "lib/third_party_notices.txt lib/zdsrapi.dll\n");
            EXPECT_EQ(run("unzip -Z " + (work / "game.zip").string() + " lib/phonon.dll | awk '{print $1}'"),
                      "-rw-r--r--\n");
        }
    }
    EXPECT_EQ(bundle_folders(), bundles_before);
}

namespace {

std::string file_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// An Android project: the test component beside the tool, an embedded pack
// and the project settings. The debug identity goes to the case's own folder.
CliCase android_case(const std::string& name, std::vector<std::string> arguments, std::string settings) {
    setenv("XDG_CONFIG_HOME", (binary_dir + "/e2e/" + name + "/config").c_str(), 1);
    CliCase c = fake({name, std::move(arguments),
                      {{"bin/lib_android/android-arm64.zoqtarget", file_text(ZOQ_ANDROID_COMPONENT)},
                       {"work/game.vsk", "#pragma embed \"sounds.pack\"\nvoid main() {}\n"},
                       {"work/sounds.pack", "pack data"},
                       {"work/game.ini", std::move(settings)}}});
    return c;
}

} // namespace

TEST(AndroidPipeline, DebugBuildWritesSignedApkWithPacksAsAssets) {
    CliResult result = run_cli_case(android_case(
        "android_debug_package", {"-p", "android", "-C", "game.vsk"},
        "[build]\nproduct_identifier=com.example.game\nproduct_name=Game\nandroid_icon=\n"));
    ASSERT_EQ(result.exit_code, 0) << result.out << result.err;
    fs::path apk = fs::path(result.root) / "work/game.apk";
    EXPECT_NE(result.out.find("packaging Android application...\n"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("saved to " + apk.string()), std::string::npos) << result.out;
    EXPECT_EQ(run("unzip -Z1 " + apk.string()),
              "AndroidManifest.xml\nclasses.dex\nlib/arm64-v8a/libmain.so\nassets/zoq_embedded/sounds.pack\n"
              "assets/zoq_embedded/index\n");
    EXPECT_EQ(run("unzip -p " + apk.string() + " assets/zoq_embedded/index"), "sounds.pack\n");
    if (std::system("command -v apksigner >/dev/null") == 0) {
        EXPECT_NE(run("apksigner verify " + apk.string() + " 2>&1; echo status $?").find("status 0"), std::string::npos);
    }
    EXPECT_TRUE(fs::is_regular_file(fs::path(result.root) / "config/zoq/android_debug_key.der"));
}

TEST(AndroidPipeline, AutoArchitectureAddsTheInstalledArmLibrary) {
    const std::string settings = "[build]\nproduct_identifier=com.example.game\nproduct_name=Game\nandroid_icon=\n";
    for (const char* arch : {"auto", "arm64"}) {
        CliCase c = android_case(std::string("android_architectures_") + arch,
                                 {"-p", "android", "--arch", arch, "-C", "game.vsk"}, settings);
        c.files.push_back({"bin/lib_android/android-arm.zoqtarget", file_text(ZOQ_ANDROID_ARM_COMPONENT)});
        CliResult result = run_cli_case(c);
        ASSERT_EQ(result.exit_code, 0) << result.out << result.err;
        std::string names = run("unzip -Z1 " + result.root + "/work/game.apk");
        EXPECT_EQ(names.find("lib/armeabi-v7a/libmain.so") != std::string::npos, std::string(arch) == "auto") << names;
        EXPECT_LT(names.find("lib/arm64-v8a/libmain.so"), names.find("assets/"));
    }
}

TEST(AndroidPipeline, MissingSettingsAreNamedWithoutATerminal) {
    CliResult result = run_cli_case(android_case("android_missing_settings", {"-p", "android", "-C", "game.vsk"}, ""));
    EXPECT_EQ(result.exit_code, 70);
    EXPECT_NE(result.err.find("error: unable to package the Android application: the Android project settings are "
                              "missing in " +
                              result.root + "/work/game.ini: build.product_identifier, build.product_name, "
                              "build.android_icon"),
              std::string::npos)
        << result.err;
}

// A release build with the components beside the tool: Debian's aapt2, a
// stub bundletool compiled here, the system JDK.
TEST(AndroidPipeline, ReleaseBuildWritesApkAndSignedBundle) {
    const fs::path aapt2 = "/usr/lib/android-sdk/build-tools/debian/aapt2";
    std::string javac = run("readlink -f \"$(command -v javac)\" 2>/dev/null");
    if (!fs::exists(aapt2) || javac.empty())
        GTEST_SKIP() << "aapt2 or javac is not installed";
    fs::path jdk = fs::path(javac.substr(0, javac.find('\n'))).parent_path().parent_path();
    fs::path stub = binary_dir + "/e2e/android_stub_bundletool";
    fs::create_directories(stub);
    std::ofstream(stub / "StubBundletool.java")
        << "import java.io.*; import java.util.zip.*;\n"
           "public class StubBundletool { public static void main(String[] a) throws Exception {\n"
           "  String m = a[1].substring(10), o = a[2].substring(9);\n"
           "  try (ZipInputStream in = new ZipInputStream(new FileInputStream(m));\n"
           "       ZipOutputStream out = new ZipOutputStream(new FileOutputStream(o))) {\n"
           "    for (ZipEntry e; (e = in.getNextEntry()) != null;) {\n"
           "      out.putNextEntry(new ZipEntry(\"base/\" + e.getName())); in.transferTo(out); out.closeEntry(); } } } }\n";
    ASSERT_EQ(std::system(("cd " + stub.string() + " && javac StubBundletool.java && jar cfe bundletool.jar " +
                           "StubBundletool StubBundletool.class")
                              .c_str()),
              0);
    CliCase c = android_case("android_release_package", {"-p", "android", "-c", "game.vsk"},
                             "[build]\nproduct_identifier=com.example.game\nproduct_name=Game\nandroid_icon=\n");
    c.files.push_back({"bin/android/sdk/build-tools/35.0.0/aapt2", file_text(aapt2), 0755});
    c.files.push_back({"bin/android/sdk/bundletool/bundletool.jar", file_text(stub / "bundletool.jar")});
    c.files.push_back({"bin/android/jdk", "", 0644, jdk.string()});
    CliResult result = run_cli_case(c);
    ASSERT_EQ(result.exit_code, 0) << result.out << result.err;
    fs::path work = fs::path(result.root) / "work";
    EXPECT_NE(result.out.find("ZOQ Android signing key: A release signing key was created for this application: " +
                              (work / "game.jks").string()),
              std::string::npos)
        << result.out;
    EXPECT_NE(file_text(work / "game.ini").find("android_signature_cert=game.jks\n"), std::string::npos);
    if (std::system("command -v apksigner >/dev/null") == 0) {
        EXPECT_NE(run("apksigner verify " + (work / "game.apk").string() + " 2>&1; echo status $?").find("status 0"),
                  std::string::npos);
    }
    EXPECT_NE(run(jdk.string() + "/bin/jarsigner -verify " + (work / "game.aab").string()).find("jar verified."),
              std::string::npos);
    EXPECT_NE(run("unzip -Z1 " + (work / "game.aab").string()).find("base/assets/zoq_embedded/sounds.pack"),
              std::string::npos);
}

// With application.gui the questions are desktop dialogs (the fake zenity).
TEST(AndroidPipeline, GuiQuestionsGoThroughDialogs) {
    const std::string root = binary_dir + "/e2e/android_gui_questions";
    CliCase c = android_case("android_gui_questions", {"-p", "android", "-C", "game.vsk", "-s", "application.gui=1"}, "");
    c.files.push_back({"zenity/queue", "0 com.example.gui\n0 Gui Game\n1 \n"});
    const std::string saved_path = std::getenv("PATH");
    setenv("PATH", (std::string(ZOQ_SOURCE_DIR) + "/tests/fakes:" + saved_path).c_str(), 1);
    setenv("FAKE_ZENITY_DIR", (root + "/zenity").c_str(), 1);
    CliResult result = run_cli_case(c);
    setenv("PATH", saved_path.c_str(), 1);
    ASSERT_EQ(result.exit_code, 0) << result.out << result.err;
    EXPECT_EQ(file_text(root + "/work/game.ini"),
              "[build]\nproduct_identifier=com.example.gui\nproduct_name=Gui Game\nandroid_icon=\n");
    std::string log = file_text(root + "/zenity/log");
    EXPECT_NE(log.find("ZOQ Android application"), std::string::npos);
    EXPECT_NE(log.find("--file-selection"), std::string::npos);
}
