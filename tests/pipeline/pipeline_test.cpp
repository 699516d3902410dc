/*
 * Runs the compiler tool as a child process on small projects and compares its exit status, its
 * console output and the files it leaves. Most cases are plain data in CliCase tables, which one
 * parameterised test hands to check_cli_case. The other tests call run_cli_case, or prepare, start
 * and finish a case in separate steps to add large files, send signals or overlap two builds.
 * fake() selects the tool with stubbed phases, whose bracketed output lines show how far a build
 * got.
 */
#include "cli_runner.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

const std::string binary_dir = ZOQ_BINARY_DIR;

// The per-target library folders beside the compiler, linked to the build's.
std::vector<CaseFile> project(std::vector<CaseFile> files) {
    // The fourth value is the link target, so the text stays empty. A case that needs a library to
    // be absent does without project() and lists its own files in bin/lib_linux.
    files.push_back({"bin/lib_linux", "", 0644, binary_dir + "/lib_linux"});
    files.push_back({"bin/lib", "", 0644, binary_dir + "/lib"});
    return files;
}

// Globals of one source file are initialised from top to bottom, so this one, like binary_dir, has
// to stand above the case tables that copy it.
const CaseFile script{"work/game.vsk", "void main() {}\n"};

// Gives the value for one -s option: hook("precommand", "false") becomes build.precommand=false.
std::string hook(const std::string& name, const std::string& command) { return "build." + name + "=" + command; }

CliCase fake(CliCase c) {
    c.program = "zoq_fake_compiler";
    return c;
}

// Folders get a trailing slash, so an empty folder shows up and cannot be mistaken for a file:
// work/game/lib seen from work is "game/lib/". The set sorts the names, which makes the result
// independent of the order in which the file system lists them.
std::set<std::string> tree(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        names.insert(entry.path().lexically_relative(folder).generic_string() + (entry.is_directory() ? "/" : ""));
    return names;
}

// Returns standard output only. Error output is lost unless the command redirects it, and the exit
// status is dropped, so callers that need the status let the shell print it with "echo status $?".
std::string run(const std::string& command) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    pclose(pipe);
    return out;
}

// An unset and an empty TMPDIR both lead to /tmp/ZOQ/cache. The variable is read from the test's
// own environment, so the result is the tool's cache only if the child runs with the same value.
fs::path cache_folder() {
    const char* tmp = std::getenv("TMPDIR");
    return fs::path(tmp && *tmp ? tmp : "/tmp") / "ZOQ" / "cache";
}

// A large file made quickly: sparse, yet every byte is read and written when
// a build copies or appends it.
void large_file(const fs::path& path, uintmax_t size) {
    // resize_file needs a file that exists. The unnamed stream creates it and closes it again at
    // the end of the statement.
    std::ofstream{path};
    fs::resize_file(path, size);
}

// The size of the first partial file of process `pid` below one of `folders`.
uintmax_t partial_file_size(const std::vector<fs::path>& folders, int pid) {
    const std::string mark = ".zoq-partial-" + std::to_string(pid);
    // The build adds and removes entries during the walk, so failures go into this variable
    // instead of being thrown. A folder that does not exist sets it on construction, which ends
    // that loop and moves on to the next folder.
    std::error_code error;
    for (const fs::path& folder : folders)
        for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
            if (it->path().filename().string().find(mark) != std::string::npos) return fs::file_size(it->path(), error);
    return 0;
}

// The temporary bundle folders in the cache, of one process when a pid is given.
size_t bundle_folders(int pid = 0) {
    const fs::path cache = cache_folder();
    // The dash after the process id keeps process 12 from counting bundle-123-x as its own.
    const std::string prefix = pid ? "bundle-" + std::to_string(pid) + "-" : "bundle-";
    // Each name that starts with the prefix adds 1, because rfind from position 0 can match only
    // at the start. A missing cache folder gives an iterator already at its end, and so a count of
    // 0.
    size_t count = 0;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(cache, error))
        count += entry.path().filename().string().rfind(prefix, 0) == 0;
    return count;
}

} // namespace

// The fixture holds nothing but the parameter. The Build, Settings and WindowsNames tables are all
// fed to the one test body below.
class PipelineCase : public ::testing::TestWithParam<CliCase> {};

TEST_P(PipelineCase, Runs) { check_cli_case(GetParam()); }

// A piece of a regular expression, since the time differs from run to run. It can therefore be
// used with matching() but not with exactly().
const std::string success = "Success!: Release build succeeded in [0-9]+ms, saved to ";

// Each entry gives the name, arguments, files, exit status, expected output and, if wanted,
// expected errors. The phase lines fix the place of a failure: only [analyse] means that the build
// stopped before generation, [generate] without [native] that it stopped before the native build,
// and all three that it failed while the product was being put together. Successful builds exit
// with 0 and the failed ones here with 70.
const std::vector<CliCase> build_cases = {
    fake({"phases_console_lines_and_hooks",
          {"-c", "game.vsk", "-s", hook("precommand_linux", "echo pre"), "-s",
           hook("prepack_command", "sh -c \"echo pack $0\" arg"), "-s", hook("postcommand_linux_release", "echo post")},
          project({script}),
          0,
          matching("compiling...\n\\[analyse\\]\npre\n\\[generate\\]\n\\[native -O3 -j0\\]\npack arg\ncopying "
                   "libraries...\npost\n" +
                   success + "{root}/work/game/game\n")}),
    fake({"quiet_build_prints_no_console_lines",
          {"-c", "game.vsk", "-Q"},
          project({script}),
          0,
          exactly("[analyse]\n[generate]\n[native -O3 -j0]\n")}),
    fake({"gui_key_hides_console_lines",
          {"-c", "game.vsk", "-q", "-s", "application.gui"},
          project({script}),
          0,
          exactly("[analyse]\n[generate]\n[native -O3 -j0]\n")}),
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
          exactly("[analyse]\n[generate]\n[native -O3 -j0]\nsaid\n"),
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
    fake({"unreadable_program_when_libraries_are_chosen",
          {"-c", "game.vsk", "-q", "-s", hook("prepack_command", "rm {root}/work/game/game")},
          project({script}),
          70,
          exactly("[analyse]\n[generate]\n[native -O3 -j0]\n"),
          exactly("Compilation error: error: unable to bundle required native libraries: unable to read "
                  "{root}/work/game/game to see whether it uses the native UI library\n")}),
    fake({"native_ui_program_without_the_library",
          {"-c", "game.vsk", "-q"},
          {script,
           {"work/more.vsk", ""},
           {"bin/lib_linux/libphonon.so", "x"},
           {"bin/lib_linux/third_party_notices.txt", "n"},
           {"work/game.vsk", "// uses_native_ui\nvoid main() {}\n"}},
          70,
          exactly("[analyse]\n[generate]\n[native -O3 -j0]\n"),
          exactly("Compilation error: error: unable to bundle required native libraries: this program uses the native "
                  "UI library, but {root}/bin/lib_linux/libzoq_native_ui.so is missing\n")})};

// The case name becomes the test name, so it must be unique within its table and may hold only
// letters, digits and underscores, as GoogleTest demands.
INSTANTIATE_TEST_SUITE_P(Build, PipelineCase, ::testing::ValuesIn(build_cases),
                         [](const auto& info) { return info.param.name; });

// Settings files: folders in their place are refused (the loaders never
// ended on them), bad files and values name the file or the key, and the
// native settings of the configuration reach the native build.
INSTANTIATE_TEST_SUITE_P(
    Settings, PipelineCase,
    ::testing::Values(
        fake({"native_settings_from_the_script_settings",
              {"-c", "game.vsk", "-q"},
              project({script, {"work/game.json", R"({"compiler": {"jobs": 4, "optimization": "s"}})"}}),
              0,
              exactly("[analyse]\n[generate]\n[native -Os -j4]\n")}),
        fake({"native_settings_out_of_range",
              {"-c", "game.vsk", "-q", "-s", "compiler.jobs=65"},
              project({script}),
              70,
              exactly("[analyse]\n"),
              exactly("Compilation error: error: compiler.jobs must be between 0 (automatic) and 64\n")}),
        fake({"negative_units",
              {"-c", "game.vsk", "-q", "-s", "compiler.units=-1", "-s", "compiler.optimization=4"},
              project({script}),
              70,
              exactly("[analyse]\n"),
              exactly("Compilation error: error: compiler.units must be between 0 (automatic) and 64\n")}),
        fake({"value_that_is_not_a_number",
              {"-c", "game.vsk", "-q", "-s", "build.linux_bundle=abc"},
              project({script}),
              70,
              exactly("[analyse]\n"),
              exactly("Compilation error: error: build.linux_bundle: not a valid integer: abc\n")}),
        fake(
            {"bad_value_in_a_settings_file",
             {"-c", "game.vsk", "-q", "-S", "more.json"},
             project({script,
                      {"work/game.ini", "[build]\nlinux_bundle = abc\n"},
                      {"work/more.json", R"({"compiler": {"keep_cpp": "maybe"}})"}}),
             70,
             exactly(""),
             exactly("Compilation error: error: compiler.keep_cpp in more.json: not a valid boolean (true, false, yes, "
                     "no, on, off, 1 or 0): maybe\n")}),
        fake({"bad_value_in_the_script_settings",
              {"-c", "game.vsk", "-q", "-S", "more.json"},
              project({script,
                       {"work/game.ini", "[build]\nlinux_bundle = abc\n"},
                       {"work/more.json", R"({"build": {"linux_bundle": 3}})"}}),
              70,
              exactly("[analyse]\n"),
              exactly("Compilation error: error: build.linux_bundle in game.ini: not a valid integer: abc\n")}),
        fake({"malformed_json_settings",
              {"-c", "game.vsk", "-q"},
              project({script, {"work/game.json", "{\"build\": {"}}),
              78,
              exactly("error: Syntax error: game.json: malformed JSON: unexpected end of text\n")}),
        fake({"json_settings_that_are_an_array",
              {"-c", "game.vsk", "-q", "-S", "more.json"},
              project({script, {"work/more.json", "[1, 2]"}}),
              78,
              exactly(""),
              exactly("Syntax error: more.json: the settings must be a JSON object\n")}),
        fake({"zoqrc_folder_above_the_script",
              {"-c", "game.vsk", "-q"},
              project({script, {".zoqrc/keep", ""}}),
              78,
              exactly("error: Cannot open file: not a file: {root}/.zoqrc\n")}),
        fake({"ini_folder_beside_the_script",
              {"-c", "game.vsk", "-q"},
              project({script, {"work/game.ini/keep", ""}}),
              78,
              exactly("error: Cannot open file: not a file: game.ini\n")}),
        fake({"properties_folder_beside_the_script",
              {"-c", "game.vsk", "-q"},
              project({script, {"work/game.properties/keep", ""}}),
              78,
              exactly("error: Cannot open file: not a file: game.properties\n")}),
        fake({"output_folder_blocked_by_a_file",
              {"-c", "game.vsk", "-q", "-s", "build.output_basename=blocker/game"},
              project({script, {"work/blocker", ""}}),
              70,
              exactly("[analyse]\n"),
              exactly("Compilation error: error: unable to create output directory: {root}/work/blocker: Not a "
                      "directory\n")}),
        fake({"asset_folder_blocked_by_a_file",
              {"-c", "game.vsk", "-q", "-a", "a.txt;sub/a.txt"},
              project({script, {"work/a.txt", "a"}, {"work/game/sub", ""}}),
              70,
              exactly("[analyse]\n[generate]\n[native -O3 -j0]\n"),
              exactly("Compilation error: error: unable to bundle native assets: cannot create directories "
                      "{root}/work/game/sub: Not a directory\n")}),
        fake({"settings_option_naming_folders",
              {"-c", "game.vsk", "-q", "-S", "x.ini", "-S", "x.properties"},
              project({script, {"work/x.ini/keep", ""}, {"work/x.properties/keep", ""}}),
              78,
              exactly(""),
              exactly("Cannot open file: not a file: x.ini\n")})),
    [](const auto& info) { return info.param.name; });

// Asset names that escape or collide on Windows; a Linux target keeps them.
const std::vector<std::pair<std::string, std::string>> windows_destinations = {
    {"..\\..\\evil.txt", "asset destination escapes the output directory"},
    {"C:\\Windows\\evil2.txt", "asset destination must not hold a drive letter or a colon on Windows"},
    {"\\abs.txt", "asset destination must be relative to the output directory"},
    {"x:y.txt", "asset destination must not hold a drive letter or a colon on Windows"},
    {"aux.txt", "asset destination uses the reserved Windows device name 'aux.txt'"},
    {"sub\\Com1", "asset destination uses the reserved Windows device name 'Com1'"},
    {"sub/nul", "asset destination uses the reserved Windows device name 'nul'"},
    {"GAME.EXE", "asset destination replaces the native executable"},
    {"b.txt", ""},
    {"B.TXT", "multiple assets target the same output path"},
    {"a.", "asset destination 'a.' has a name ending in a dot or a space, which Windows drops"},
    {"sub /x.txt", "asset destination 'sub /x.txt' has a name ending in a dot or a space, which Windows drops"},
    {"./sub/x.txt", ""},
};

CliCase windows_names_case() {
    // In this regular expression syntax [^] matches every character, line breaks too, so [^]*
    // bridges whatever the tool prints between two expected messages.
    std::string pragmas, errors = "[^]*";
    for (size_t i = 0; i < windows_destinations.size(); ++i) {
        const auto& [destination, error] = windows_destinations[i];
        // Row 9 is B.TXT. It takes c.txt as its source, so two different files meet at the path
        // that b.txt claimed in row 8. A row inserted above it shifts this index.
        pragmas += "#pragma asset \"" + std::string(i == 9 ? "c" : "a") + ".txt;" + destination + "\"\n";
        // The message goes into the pattern unescaped. Dots in it do no harm, but a text with
        // brackets, a plus or a backslash would need escaping first, as the parentheses around the
        // column have here.
        if (!error.empty()) errors += "line: " + std::to_string(i + 1) + " \\(1\\)\r\nERROR: " + error + "\r\n[^]*";
    }
    // The expected output ends at [generate]: the destinations are checked after generation and
    // before the native build, so no time is spent on compiling a project that cannot be packed.
    return fake({"windows_asset_names",
                 {"-c", "game.vsk", "-q", "-p", "windows"},
                 project({{"work/game.vsk", pragmas + "void main() {}\n"}, {"work/a.txt", "a"}, {"work/c.txt", "c"}}),
                 70,
                 exactly("[analyse]\n[generate]\n"),
                 matching(errors)});
}

// This table calls windows_names_case(), which reads windows_destinations, so it must stay below
// that list. The library clash is found only after [native], once the libraries have been chosen,
// unlike the names that are wrong by themselves. The Linux case uses the same kind of names and
// must succeed. In the last case the byte E9 is followed by a plain letter, which is no valid
// UTF-8 sequence.
const std::vector<CliCase> windows_names_cases = {
    windows_names_case(),
    fake({"windows_asset_beside_a_library_in_other_case",
          {"-c", "game.vsk", "-q", "-p", "windows", "-a", "a.txt;lib/PHONON.DLL"},
          project({script, {"work/a.txt", "a"}}),
          70,
          exactly("[analyse]\n[generate]\n[native -O3 -j0]\n"),
          exactly("Compilation error: error: unable to bundle native assets: asset destination "
                  "{root}/work/game/lib/PHONON.DLL and {root}/work/game/lib/phonon.dll are one file on Windows, "
                  "whose file names ignore case\n")}),
    fake({"linux_keeps_names_that_windows_refuses",
          {"-c", "game.vsk", "-q", "-a", "a.txt;x:y.txt", "-a", "a.txt;aux.txt", "-a", "a.txt;GAME", "-a",
           "a.txt;lib/LIBPHONON.SO"},
          project({script, {"work/a.txt", "a"}}),
          0,
          exactly("[analyse]\n[generate]\n[native -O3 -j0]\n")}),
    fake({"windows_asset_name_that_is_not_utf8",
          {"-c", "game.vsk", "-q", "-p", "windows", "-a", "a.txt;\xe9t\xe9.txt"},
          project({script, {"work/a.txt", "a"}}),
          70,
          exactly("[analyse]\n[generate]\n"),
          matching("[^]*ERROR: asset destination '\xe9t\xe9.txt' is not valid UTF-8, which Windows file names "
                   "need\r\n[^]*")})};

// The prefix keeps these apart from the other tables: a full name reads
// WindowsNames/PipelineCase.Runs/windows_asset_names.
INSTANTIATE_TEST_SUITE_P(WindowsNames, PipelineCase, ::testing::ValuesIn(windows_names_cases),
                         [](const auto& info) { return info.param.name; });

// A case of the fake compiler with the real one: the fakes' phase lines go
// from the expected output.
CliCase with_real_compiler(CliCase c) {
    // The case is a copy, so the table entry stays as it is for its own test. The changed name
    // also gives the real build a folder of its own below e2e.
    c.program = "zoq";
    c.name += "_real";
    // Expected text that is itself a pattern holds the brackets already escaped, as in
    // \[analyse\], so the backslashes have to be matched as well. Plain text holds [native -O3
    // -j0]. In both forms the line break after the bracket goes too, so no empty line is left
    // behind.
    const std::regex phase_line(c.out.pattern ? R"(\\\[(analyse|generate|native -O[^\\]*)\\\]\n)"
                                              : R"(\[(analyse|generate|native -O[^\]]*)\]\n)");
    c.out.text = std::regex_replace(c.out.text, phase_line, "");
    return c;
}

// The pipelines around the compiler proper once with the real one, and the
// programs they built run. One process, so the precompiled headers are made
// once per target.
TEST(PipelineRealCompiler, CasesOfTheFakeCompilerRunAlike) {
    // These names must equal names in the two tables. The count at the end fails if one of them
    // was renamed or removed there, which would otherwise shrink the test silently.
    const std::set<std::string> chosen = {
        "phases_console_lines_and_hooks",         "failing_postcommand_fails_the_build",
        "asset_and_pack_errors_at_their_lines",   "unreadable_program_when_libraries_are_chosen",
        "linux_keeps_names_that_windows_refuses", "windows_asset_beside_a_library_in_other_case"};
    size_t ran = 0;
    for (const std::vector<CliCase>* cases : {&build_cases, &windows_names_cases})
        for (const CliCase& fake_case : *cases) {
            if (!chosen.count(fake_case.name)) continue;
            ++ran;
            const CliCase c = with_real_compiler(fake_case);
            // All the cases run inside one test, so the trace is what tells which of them failed.
            SCOPED_TRACE(c.name);
            check_cli_case(c);
            const fs::path program = binary_dir + "/e2e/" + c.name + "/work/game/game";
            // Only a case that expects success leaves a program to start. It was built by the real
            // compiler, so it must run and return 0.
            if (c.exit_code == 0) {
                EXPECT_EQ(std::system(program.c_str()), 0) << program;
            }
        }
    EXPECT_EQ(ran, chosen.size());
}

TEST(PipelineBundles, ModesGiveTheirTreesAndArchives) {
    // Taken before the loop so that folders left by something else do not matter; the same count
    // at the end shows that each build removed its own. A build running elsewhere on the same
    // cache at that moment would disturb the comparison.
    const size_t bundles_before = bundle_folders();
    struct Mode {
        std::string platform, mode;
        std::set<std::string> files; // below work/
    };
    // The rows show what the modes mean: 0 puts the bare program beside the script, 1 makes a
    // folder with program, assets and libraries, 2 makes only the archive, and 3 makes both. In
    // mode 0 the product is a file named game, while in modes 1 and 3 game is a folder.
    const std::vector<Mode> modes = {
        {"linux", "0", {"game", "game.vsk", "data.txt"}},
        {"linux",
         "1",
         {"data.txt", "game.vsk", "game/", "game/game", "game/data.txt", "game/lib/", "game/lib/libphonon.so",
          "game/lib/third_party_notices.txt"}},
        {"linux", "2", {"data.txt", "game.vsk", "game.tar.gz"}},
        {"linux",
         "3",
         {"data.txt", "game.vsk", "game/", "game/game", "game/data.txt", "game/lib/", "game/lib/libphonon.so",
          "game/lib/third_party_notices.txt", "game.tar.gz"}},
        {"windows", "2", {"data.txt", "game.vsk", "game.zip"}},
    };
    for (const Mode& m : modes) {
        SCOPED_TRACE(m.platform + " mode " + m.mode);
        // Both bundle keys get the mode, so the same code serves the Linux and the Windows rows.
        CliCase c = fake({"bundle_" + m.platform + "_" + m.mode,
                          {"-c", "game.vsk", "-q", "-p", m.platform, "-s", "build.linux_bundle=" + m.mode, "-s",
                           "build.windows_bundle=" + m.mode, "-a", "data.txt"},
                          project({script, {"work/data.txt", "d"}})});
        CliResult result = run_cli_case(c);
        // A failed build ends the test here, since the file comparisons below would only add
        // noise.
        ASSERT_EQ(result.exit_code, 0) << result.err;
        fs::path work = fs::path(result.root) / "work";
        std::set<std::string> files = tree(work);
        EXPECT_EQ(files, m.files);
        if (files.count("game.tar.gz")) {
            // Field 1 of the tar listing is the permissions and field 6 the name; owner, size and
            // time are left out because they vary. The program must be executable, the other files
            // not, and the folder entry must come before the files in it.
            EXPECT_EQ(run("tar -tvzf " + (work / "game.tar.gz").string() + " | awk '{print $1, $6}'"),
                      "-rw-r--r-- data.txt\n-rwxr-xr-x game\ndrwxr-xr-x lib/\n-rw-r--r-- lib/libphonon.so\n"
                      "-rw-r--r-- lib/third_party_notices.txt\n");
        }
        if (files.count("game.zip")) {
            // infolist keeps the order of the archive, so this fixes the sequence of the entries
            // as well as the set. The program is packed as game.exe.
            EXPECT_EQ(run("python3 -c \"import zipfile,sys; z=zipfile.ZipFile(sys.argv[1]); "
                          "print(' '.join(i.filename for i in z.infolist())); assert z.testzip() is None\" " +
                          (work / "game.zip").string()),
                      "data.txt game.exe lib/ lib/nvdacontrollerclient64.dll lib/phonon.dll lib/saapi64.dll "
                      "lib/third_party_notices.txt lib/zdsrapi.dll\n");
            // The first field of the listing is the permissions: the entries of a Windows archive
            // carry Unix file modes too.
            EXPECT_EQ(run("unzip -Z " + (work / "game.zip").string() + " lib/phonon.dll | awk '{print $1}'"),
                      "-rw-r--r--\n");
        }
    }
    EXPECT_EQ(bundle_folders(), bundles_before);
}

namespace {

// A file that cannot be opened gives empty text, not an error. The adb test relies on this for the
// case in which no log is ever written.
std::string file_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// An Android project: the test component beside the tool, an embedded pack
// and the project settings. The debug identity goes to the case's own folder.
CliCase android_case(const std::string& name, std::vector<std::string> arguments, std::string settings) {
    // The child inherits this variable, so it has to be set before the case starts. It stays set
    // in the test process until the next Android case replaces it.
    setenv("XDG_CONFIG_HOME", (binary_dir + "/e2e/" + name + "/config").c_str(), 1);
    // project() is not used here, because this target takes its component from bin/lib_android
    // instead of the desktop library folders.
    CliCase c = fake({name,
                      std::move(arguments),
                      {{"bin/lib_android/android-arm64.zoqtarget", file_text(ZOQ_ANDROID_COMPONENT)},
                       {"work/game.vsk", "#pragma embed \"sounds.pack\"\nvoid main() {}\n"},
                       {"work/sounds.pack", "pack data"},
                       {"work/game.ini", std::move(settings)}}});
    return c;
}

} // namespace

TEST(AndroidPipeline, DebugBuildWritesSignedApkWithPacksAsAssets) {
    CliResult result =
        run_cli_case(android_case("android_debug_package", {"-p", "android", "-C", "game.vsk"},
                                  "[build]\nproduct_identifier=com.example.game\nproduct_name=Game\nandroid_icon=\n"));
    ASSERT_EQ(result.exit_code, 0) << result.out << result.err;
    fs::path apk = fs::path(result.root) / "work/game.apk";
    EXPECT_NE(result.out.find("packaging Android application...\n"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("saved to " + apk.string()), std::string::npos) << result.out;
    // The names come in archive order. The embedded pack is stored as an asset of its own, next to
    // an index with one pack name per line, which the next check reads.
    EXPECT_EQ(run("unzip -Z1 " + apk.string()),
              "AndroidManifest.xml\nclasses.dex\nlib/arm64-v8a/libmain.so\nassets/zoq_embedded/sounds.pack\n"
              "assets/zoq_embedded/index\n");
    EXPECT_EQ(run("unzip -p " + apk.string() + " assets/zoq_embedded/index"), "sounds.pack\n");
    // The signature is verified only where apksigner is installed, so a pass on a machine without
    // it says nothing about the signature.
    if (std::system("command -v apksigner >/dev/null") == 0) {
        EXPECT_NE(run("apksigner verify " + apk.string() + " 2>&1; echo status $?").find("status 0"),
                  std::string::npos);
    }
    // The debug key is created below XDG_CONFIG_HOME, which android_case pointed at this case's
    // folder, so the user's own configuration is not touched.
    EXPECT_TRUE(fs::is_regular_file(fs::path(result.root) / "config/zoq/android_debug_key.der"));
}

TEST(AndroidPipeline, AutoArchitectureAddsTheInstalledArmLibrary) {
    const std::string settings = "[build]\nproduct_identifier=com.example.game\nproduct_name=Game\nandroid_icon=\n";
    // Both runs have the same two components installed and differ only in the option: auto packs
    // the 32-bit library as well, arm64 leaves it out.
    for (const char* arch : {"auto", "arm64"}) {
        CliCase c = android_case(std::string("android_architectures_") + arch,
                                 {"-p", "android", "--arch", arch, "-C", "game.vsk"}, settings);
        c.files.push_back({"bin/lib_android/android-arm.zoqtarget", file_text(ZOQ_ANDROID_ARM_COMPONENT)});
        CliResult result = run_cli_case(c);
        ASSERT_EQ(result.exit_code, 0) << result.out << result.err;
        std::string names = run("unzip -Z1 " + result.root + "/work/game.apk");
        // Compares two truth values: the 32-bit library must be there for auto and must be absent
        // for arm64.
        EXPECT_EQ(names.find("lib/armeabi-v7a/libmain.so") != std::string::npos, std::string(arch) == "auto") << names;
        // A library that is missing gives npos, the largest value, so this fails both for a wrong
        // order and for an absent library.
        EXPECT_LT(names.find("lib/arm64-v8a/libmain.so"), names.find("assets/"));
    }
}

TEST(AndroidPipeline, MissingSettingsAreNamedWithoutATerminal) {
    // The settings text is empty, so all three keys are absent. The other Android tests write
    // "android_icon=" with no value and succeed, so an empty icon counts as answered while an
    // absent key counts as missing.
    CliResult result = run_cli_case(android_case("android_missing_settings", {"-p", "android", "-C", "game.vsk"}, ""));
    EXPECT_EQ(result.exit_code, 70);
    EXPECT_NE(result.err.find("error: unable to package the Android application: the Android project settings are "
                              "missing in " +
                              result.root +
                              "/work/game.ini: build.product_identifier, build.product_name, "
                              "build.android_icon"),
              std::string::npos)
        << result.err;
}

// A release build with the components beside the tool: Debian's aapt2, a
// stub bundletool compiled here, the system JDK.
TEST(AndroidPipeline, ReleaseBuildWritesApkAndSignedBundle) {
    const fs::path aapt2 = "/usr/lib/android-sdk/build-tools/debian/aapt2";
    // The command found on the path is often a link, and readlink follows it to the real file
    // inside the JDK. Without javac the result is empty, which the next check uses to skip the
    // test.
    std::string javac = run("readlink -f \"$(command -v javac)\" 2>/dev/null");
    if (!fs::exists(aapt2) || javac.empty()) GTEST_SKIP() << "aapt2 or javac is not installed";
    // Cuts the line break that run() returns and then goes up two levels: /usr/lib/jvm/x/bin/javac
    // becomes /usr/lib/jvm/x.
    fs::path jdk = fs::path(javac.substr(0, javac.find('\n'))).parent_path().parent_path();
    fs::path stub = binary_dir + "/e2e/android_stub_bundletool";
    fs::create_directories(stub);
    // The stub cuts 10 characters from its second argument and 9 from its third, the lengths of
    // --modules= and --output=, and copies each entry of the module under base/. The unnamed
    // stream is closed at the end of the statement, so javac reads a complete file.
    std::ofstream(stub / "StubBundletool.java")
        << "import java.io.*; import java.util.zip.*;\n"
           "public class StubBundletool { public static void main(String[] a) throws Exception {\n"
           "  String m = a[1].substring(10), o = a[2].substring(9);\n"
           "  try (ZipInputStream in = new ZipInputStream(new FileInputStream(m));\n"
           "       ZipOutputStream out = new ZipOutputStream(new FileOutputStream(o))) {\n"
           "    for (ZipEntry e; (e = in.getNextEntry()) != null;) {\n"
           "      out.putNextEntry(new ZipEntry(\"base/\" + e.getName())); in.transferTo(out); out.closeEntry(); } } } "
           "}\n";
    // The e option of jar records the main class, so that the archive can be started as a program
    // without naming a class.
    ASSERT_EQ(std::system(("cd " + stub.string() + " && javac StubBundletool.java && jar cfe bundletool.jar " +
                           "StubBundletool StubBundletool.class")
                              .c_str()),
              0);
    CliCase c = android_case("android_release_package", {"-p", "android", "-c", "game.vsk"},
                             "[build]\nproduct_identifier=com.example.game\nproduct_name=Game\nandroid_icon=\n");
    // aapt2 is run directly and needs the execute bit; the jar is only read by Java and does
    // without it. The JDK is linked rather than copied.
    c.files.push_back({"bin/android/sdk/build-tools/35.0.0/aapt2", file_text(aapt2), 0755});
    c.files.push_back({"bin/android/sdk/bundletool/bundletool.jar", file_text(stub / "bundletool.jar")});
    c.files.push_back({"bin/android/jdk", "", 0644, jdk.string()});
    CliResult result = run_cli_case(c);
    ASSERT_EQ(result.exit_code, 0) << result.out << result.err;
    fs::path work = fs::path(result.root) / "work";
    // The settings name no signing key, so the build has to create one and tell the user where it
    // is.
    EXPECT_NE(result.out.find("ZOQ Android signing key: A release signing key was created for this application: " +
                              (work / "game.jks").string()),
              std::string::npos)
        << result.out;
    // The key is written back into the project settings by a name relative to them, so the choice
    // is recorded with the project.
    EXPECT_NE(file_text(work / "game.ini").find("android_signature_cert=game.jks\n"), std::string::npos);
    if (std::system("command -v apksigner >/dev/null") == 0) {
        EXPECT_NE(run("apksigner verify " + (work / "game.apk").string() + " 2>&1; echo status $?").find("status 0"),
                  std::string::npos);
    }
    // The bundle is checked as a signed jar with jarsigner, unlike the APK, which apksigner
    // handles. Its packs sit under base/ because the stub put that in front of each entry.
    EXPECT_NE(run(jdk.string() + "/bin/jarsigner -verify " + (work / "game.aab").string()).find("jar verified."),
              std::string::npos);
    EXPECT_NE(run("unzip -Z1 " + (work / "game.aab").string()).find("base/assets/zoq_embedded/sounds.pack"),
              std::string::npos);
}

// With application.gui the questions are desktop dialogs (the fake zenity).
TEST(AndroidPipeline, GuiQuestionsGoThroughDialogs) {
    // Must equal the folder that the case name leads to, because the environment has to name the
    // queue folder before the case is run.
    const std::string root = binary_dir + "/e2e/android_gui_questions";
    CliCase c =
        android_case("android_gui_questions", {"-p", "android", "-C", "game.vsk", "-s", "application.gui=1"}, "");
    // Each line answers one dialog, first with its exit status and then with the text: an
    // identifier, a product name, and for the icon a cancelled dialog with status 1. Cancelling is
    // accepted and leaves the icon empty in the saved settings.
    c.files.push_back({"zenity/queue", "0 com.example.gui\n0 Gui Game\n1 \n"});
    // Copied into a string, because the pointer from getenv may become invalid once setenv changes
    // the variable.
    const std::string saved_path = std::getenv("PATH");
    // The folder with the fakes goes in front, so its zenity is found before an installed one.
    setenv("PATH", (std::string(ZOQ_SOURCE_DIR) + "/tests/fakes:" + saved_path).c_str(), 1);
    setenv("FAKE_ZENITY_DIR", (root + "/zenity").c_str(), 1);
    CliResult result = run_cli_case(c);
    // Restored before the first check, so that even a failing assertion does not leave the fakes
    // on the path for later tests.
    setenv("PATH", saved_path.c_str(), 1);
    ASSERT_EQ(result.exit_code, 0) << result.out << result.err;
    EXPECT_EQ(file_text(root + "/work/game.ini"),
              "[build]\nproduct_identifier=com.example.gui\nproduct_name=Gui Game\nandroid_icon=\n");
    std::string log = file_text(root + "/zenity/log");
    EXPECT_NE(log.find("ZOQ Android application"), std::string::npos);
    EXPECT_NE(log.find("--file-selection"), std::string::npos);
}

// SIGINT and SIGTERM in the middle of appending a large pack: no final name
// holds a partial file, and the partial files, the temporary bundle and the
// lock file are gone.
TEST(PipelineInterruption, SignalRemovesWhatTheBuildStarted) {
    struct Run {
        int signal;
        std::string mode;
        std::set<std::string> files; // below work/ afterwards
    };
    // In mode 3 the output folder game/ is made in place and stays behind without any files. In
    // mode 2 the product grows in the temporary bundle in the cache, so nothing new may remain
    // below work/.
    const Run runs[] = {{SIGTERM, "3", {"big.pack", "game.vsk", "game/"}}, {SIGINT, "2", {"big.pack", "game.vsk"}}};
    for (const Run& r : runs) {
        SCOPED_TRACE("mode " + r.mode);
        CliCase c = fake({"interrupted_build_" + r.mode,
                          {"-c", "game.vsk", "-q", "-s", "build.linux_bundle=" + r.mode},
                          project({{"work/game.vsk", "#pragma embed \"big.pack\"\nvoid main() {}\n"}})});
        // The case is prepared and started in separate steps because the large pack has to lie in
        // the project before the build begins.
        const fs::path work = fs::path(prepare_cli_case(c)) / "work";
        // 128 MiB makes the append last long enough for the signal to arrive in the middle of it.
        large_file(work / "big.pack", uintmax_t(128) << 20);
        const int child = start_cli_case(c, "");
        // Bounds the wait, so a build that ends early or writes no partial file cannot hang the
        // test.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        // The fake program has only 28 bytes, so a partial file of 1 MiB proves that the pack is
        // being appended. Both folders are searched, because mode 2 writes its partial file in the
        // cache.
        while (partial_file_size({work, cache_folder()}, child) < (uintmax_t(1) << 20) &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        ::kill(child, r.signal);
        const CliResult result = finish_cli_case(c, child, "");
        // Follows the shell's convention for a process ended by a signal: 143 for SIGTERM, which
        // is 15, and 130 for SIGINT, which is 2.
        EXPECT_EQ(result.exit_code, 128 + r.signal) << result.err;
        EXPECT_EQ(tree(work), r.files);
        // Counts only folders that carry the child's process id, so other builds on the same cache
        // do not matter.
        EXPECT_EQ(bundle_folders(child), 0u);
    }
}

// Two builds of one output at once (folder and archive, a large asset and
// pack): each either builds a whole product or says that the other runs.
TEST(PipelineConcurrency, TwoBuildsOfOneOutputNeverMixTheirFiles) {
    CliCase c = fake({"concurrent_builds",
                      {"-c", "game.vsk", "-q", "-s", "build.linux_bundle=3", "-a", "big.ogg"},
                      project({{"work/game.vsk", "#pragma embed \"big.pack\"\nvoid main() {}\n"}})});
    const fs::path work = fs::path(prepare_cli_case(c)) / "work";
    const uintmax_t pack_size = uintmax_t(32) << 20, asset_size = uintmax_t(8) << 20;
    large_file(work / "big.pack", pack_size);
    large_file(work / "big.ogg", asset_size);
    // Both processes are started before either is waited for, so that they can overlap. The
    // prefixes tell the two runs of the one case apart.
    const int first = start_cli_case(c, "first-"), second = start_cli_case(c, "second-");
    const CliResult results[] = {finish_cli_case(c, first, "first-"), finish_cli_case(c, second, "second-")};
    // One or two may succeed: if the builds happen not to overlap where it matters, the second
    // simply replaces the product of the first. A loser must give exactly the message below.
    int built = 0;
    for (const CliResult& result : results) {
        built += result.exit_code == 0;
        if (result.exit_code != 0) {
            EXPECT_EQ(result.exit_code, 70);
            EXPECT_EQ(result.err, "Compilation error: error: another build of " + (work / "game").string() +
                                      " is running; try again when it has finished\n");
        }
    }
    ASSERT_GE(built, 1);
    const std::string program = "#!/bin/sh\necho fake program\n";
    const uintmax_t table = 4 + 8 + 8 + 8; // name length, "big.pack", offset, size
    // The size adds up to 28 bytes of program, 33554432 of pack, 28 of table and 32 of footer,
    // 33554520 in all. Output of both builds in one file would not give this sum.
    ASSERT_EQ(fs::file_size(work / "game/game"), program.size() + pack_size + table + 32);
    std::ifstream in(work / "game/game", std::ios::binary);
    std::string start(program.size(), '\0'), footer(8, '\0');
    in.read(start.data(), std::streamsize(start.size()));
    // The footer is the last 32 bytes of the program, and its first 8 hold the mark compared
    // below.
    in.seekg(-32, std::ios::end);
    in.read(footer.data(), 8);
    EXPECT_EQ(start, program);
    EXPECT_EQ(footer, "VIROVID1");
    EXPECT_EQ(fs::file_size(work / "game/big.ogg"), asset_size);
    // Sorting removes the order of the archive from the comparison. The blank at the end comes
    // from the last line break, which tr turns into a space.
    EXPECT_EQ(run("tar -tzf " + (work / "game.tar.gz").string() + " | sort | tr '\\n' ' '"),
              "big.ogg game lib/ lib/libphonon.so lib/third_party_notices.txt ");
    // The full listing also shows that neither build left a partial file or a lock behind.
    EXPECT_EQ(tree(work), (std::set<std::string>{"big.ogg", "big.pack", "game.tar.gz", "game.vsk", "game/",
                                                 "game/big.ogg", "game/game", "game/lib/", "game/lib/libphonon.so",
                                                 "game/lib/third_party_notices.txt"}));
}

// The shared cache folder of the temporary directory belongs to another user:
// builds fall back to the per-user cache, and say so when that fails too.
TEST(PipelineCache, FallsBackToThePerUserCache) {
    CliCase c = fake({"cache_of_another_user",
                      {"-c", "game.vsk", "-q", "-s", "build.linux_bundle=2"},
                      project({script, {"tmp/ZOQ/cache/keep", ""}, {"xdg/keep", ""}})});
    const fs::path root = prepare_cli_case(c);
    // Giving a folder away needs root rights, so the test is skipped for ordinary users. It
    // happens after the preparation, which creates the folder.
    if (::chown((root / "tmp/ZOQ").c_str(), 65534, 65534) != 0)
        GTEST_SKIP() << "cannot give a folder to another user here";
    c.environment = {{"TMPDIR", "{root}/tmp"}, {"XDG_CACHE_HOME", "{root}/xdg"}};
    CliResult result = finish_cli_case(c, start_cli_case(c, ""), "");
    EXPECT_EQ(result.exit_code, 0) << result.err;
    EXPECT_TRUE(fs::is_regular_file(root / "work/game.tar.gz"));
    // Seven characters are enough to tell the entries apart without their changing endings. A
    // temporary bundle left behind would show up as "bundle-", which is exactly seven long.
    std::set<std::string> used; // the toolchain went there, the temporary bundle is gone
    for (const auto& entry : fs::directory_iterator(root / "xdg/zoq"))
        used.insert(entry.path().filename().string().substr(0, 7));
    EXPECT_EQ(used, (std::set<std::string>{".zoq_to", "toolcha"}));
    // Removes the cache that the first build filled, so that the second one has no usable per-user
    // folder left.
    fs::remove_all(root / "xdg");

    // Here the fallback fails as well: XDG_CACHE_HOME is empty, so the home folder would be next,
    // and HOME names a folder that the case never created. The message has to list the places that
    // were considered.
    c.environment = {{"TMPDIR", "{root}/tmp"}, {"XDG_CACHE_HOME", ""}, {"HOME", "{root}/no-home"}};
    result = finish_cli_case(c, start_cli_case(c, ""), "");
    EXPECT_EQ(result.exit_code, 70);
    EXPECT_NE(
        result.err.find("ERROR: no writable directory is available for the ZOQ compiler cache ($TMPDIR/ZOQ/cache, "
                        "else the per-user $XDG_CACHE_HOME/zoq or ~/.cache/zoq)\r\n"),
        std::string::npos)
        << result.err;
}

// The install offer through a fake adb of our own beside the tool: it logs
// its arguments and lists the devices it is given.
TEST(AndroidPipeline, InstallsThroughAdbOnTheChosenDevice) {
    // One line in the form of "adb devices -l". The tool takes 3 from transport_id for its -t
    // option and builds the name "Pixel (sdk_phone)" from the model and the product.
    const std::string pixel = "emulator-5554 device product:sdk_phone model:Pixel transport_id:3\n";
    struct Case {
        std::string name;
        std::vector<std::string> settings; // -s values
        std::string devices;
        int install_status;
        std::string log;
        int exit_code;
    };
    // The log shows the decision. No line means that adb was never started, as with
    // android_install=0. A single "devices -l" means that no install followed: nobody could be
    // asked, two devices were usable, or the only one was unauthorized. Two lines mean an install.
    // Leaving the install out still counts as success; only a failing adb gives 70. Quiet mode
    // installs on the only device without asking.
    const std::string apk = "/work/game.apk";
    for (const Case& t : std::vector<Case>{
             {"android_adb_only_device",
              {"build.android_install=2"},
              pixel,
              0,
              "devices -l\n-t 3 install -r -f {root}" + apk + "\n",
              0},
             {"android_adb_quiet",
              {"application.quiet=1"},
              pixel,
              0,
              "devices -l\n-t 3 install -r -f {root}" + apk + "\n",
              0},
             {"android_adb_off", {"build.android_install=0"}, pixel, 0, "", 0},
             {"android_adb_no_terminal", {}, pixel, 0, "devices -l\n", 0},
             {"android_adb_two_devices",
              {"build.android_install=2"},
              pixel + "R58M device product:beyond model:SM_G973F transport_id:4\nX offline transport_id:5\n",
              0,
              "devices -l\n",
              0},
             {"android_adb_unauthorized",
              {"build.android_install=2"},
              "R58M unauthorized transport_id:4\n",
              0,
              "devices -l\n",
              0},
             {"android_adb_fails",
              {"build.android_install=2"},
              pixel,
              1,
              "devices -l\n-t 3 install -r -f {root}" + apk + "\n",
              70},
         }) {
        SCOPED_TRACE(t.name);
        std::vector<std::string> arguments = {"-p", "android", "-C", "game.vsk"};
        // Adds two arguments for each setting, the option and its value.
        for (const std::string& setting : t.settings) arguments.insert(arguments.end(), {"-s", setting});
        CliCase c = android_case(t.name, arguments,
                                 "[build]\nproduct_identifier=com.example.game\nproduct_name=Game\nandroid_icon=\n");
        // The script appends its arguments to adb.log beside itself. For devices it prints the
        // header and the list of the case and returns 0; for anything else it prints one line and
        // returns install_status, so only the install can be made to fail.
        c.files.push_back({"bin/android/sdk/platform-tools/adb",
                           "#!/bin/sh\necho \"$@\" >> \"$0.log\"\nif [ \"$1\" = devices ]; then\n"
                           "  printf 'List of devices attached\\n%s' '" +
                               t.devices + "'\n  exit 0\nfi\necho 'adb: install output'\nexit " +
                               std::to_string(t.install_status) + "\n",
                           0755});
        CliResult result = run_cli_case(c);
        EXPECT_EQ(result.exit_code, t.exit_code) << result.out << result.err;
        std::string log = t.log;
        // The folder is known only after the run, so the placeholder is filled in here. The search
        // starts over each time and ends when no placeholder is left.
        for (size_t at; (at = log.find("{root}")) != std::string::npos;) log.replace(at, 6, result.root);
        EXPECT_EQ(file_text(result.root + "/bin/android/sdk/platform-tools/adb.log"), log);
        bool installed = t.log.find("install") != std::string::npos;
        // Looks at the first setting only, which is enough because each case has at most one.
        bool quiet = !t.settings.empty() && t.settings[0] == "application.quiet=1";
        // The progress line must appear exactly when an install took place and the build was not
        // quiet; quiet mode still installs but says nothing about it.
        EXPECT_EQ(result.out.find("installing APK...") != std::string::npos, installed && !quiet) << result.out;
        if (installed && t.exit_code == 0 && !quiet) {
            EXPECT_NE(result.out.find("The application Game (com.example.game) was installed on Pixel (sdk_phone) in "),
                      std::string::npos)
                << result.out;
        }
        if (t.exit_code != 0) {
            // The message must name the device and carry what adb itself printed, so that the user
            // sees the cause.
            EXPECT_NE(result.err.find("error: unable to install the APK onto Pixel (sdk_phone), adb: install output"),
                      std::string::npos)
                << result.err;
        }
    }
}
