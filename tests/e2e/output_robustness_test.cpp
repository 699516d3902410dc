// Builds that meet a hostile or broken output or a script at the limits:
// links planted in the output folder, product names without a file name,
// Windows names, a full disk, very long and very deep expressions.
#include "cli_runner.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <sys/mount.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

const std::string binary_dir = ZOQ_BINARY_DIR;
const CaseFile script{"work/game.zoq", "void main() { print(\"ran\\n\"); }\n"};
const CaseFile libraries{"bin/lib_linux", "", 0644, binary_dir + "/lib_linux"};
const CaseFile windows_libraries{"bin/lib", "", 0644, binary_dir + "/lib"};

// Lists a folder as relative names, with a slash after real directories and none after links, so a
// planted link differs from a folder in the expected sets. The iterator does not follow directory
// links by default, so what lies behind one is left out. A missing folder sets `error` and yields
// an empty set, which is why cases without outside/ can expect {}.
std::set<std::string> tree(const fs::path& folder) {
    std::set<std::string> names;
    std::error_code error;
    for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        names.insert(it->path().lexically_relative(folder).generic_string() +
                     (it->is_directory() && !it->is_symlink() ? "/" : ""));
    return names;
}

// A small file system at work/full, when this process may mount one.
enum class Disk { none, full, filled_by_hook };

struct OutputCase {
    CliCase run;
    std::set<std::string> work;    // what work/ holds afterwards (the script's own files included)
    std::set<std::string> outside; // what outside/ holds afterwards
    Disk disk = Disk::none;
};

// GoogleTest finds this overload by argument lookup and shows the case name in failures instead of
// the raw bytes of the structure.
void PrintTo(const OutputCase& c, std::ostream* out) { *out << c.run.name; }

class OutputRobustness : public ::testing::TestWithParam<OutputCase> {};

TEST_P(OutputRobustness, LeavesNothingOutsideAndNamesTheCause) {
    // A copy, because GetParam() returns a const reference and the environment is extended below.
    OutputCase c = GetParam();
    // The cases share one compiler cache, kept between runs: each builds a
    // small program, and builds may share a cache.
    c.run.environment.emplace_back("TMPDIR", binary_dir + "/tests/e2e/output_cases_cache");
    fs::create_directories(binary_dir + "/tests/e2e/output_cases_cache");
    const std::string root = prepare_cli_case(c.run);
    const fs::path full = fs::path(root) / "work" / "full";
    // Unmounts on each way out of the test body, failed assertions included. `at` stays empty
    // until the mount has succeeded, so a skipped case unmounts nothing. The guard lives to the
    // end of the body, so the trees are read while the disk is still mounted.
    struct Unmount {
        fs::path at;
        ~Unmount() {
            if (!at.empty()) ::umount(at.c_str());
        }
    } unmount;
    if (c.disk != Disk::none) {
        fs::create_directories(full);
        // The user check comes first, so mount() is not tried without root. One megabyte is quick
        // to fill.
        if (::geteuid() != 0 || ::mount("tmpfs", full.c_str(), "tmpfs", 0, "size=1m") != 0) {
            GTEST_SKIP() << "a tmpfs cannot be mounted here (needs root and mount rights)";
        }
        unmount.at = full;
        const std::string fill = "cat /dev/zero > " + (full / "fill").string() + " 2>/dev/null";
        if (c.disk == Disk::full) {
            // cat reads an endless source and can stop only on a write error, so a non-zero status
            // shows that the disk really filled up. With filled_by_hook nothing is written here;
            // the build's own hook does it later.
            EXPECT_NE(std::system(fill.c_str()), 0);
        }
    }
    // Preparing and starting are separate calls because the mount has to happen between them, once
    // work/ exists and before the compiler writes to it.
    const CliResult result = finish_cli_case(c.run, start_cli_case(c.run, ""), "");
    EXPECT_EQ(result.exit_code, c.run.exit_code) << result.err;
    std::string err = result.err;
    // Puts {root} in place of the case's own folder so that messages compare with fixed text:
    // <root>/work/game/lib becomes {root}/work/game/lib. The loop ends because the replacement
    // does not contain the searched path.
    for (size_t at; (at = err.find(root)) != std::string::npos;) err.replace(at, root.size(), "{root}");
    EXPECT_EQ(err, c.run.err.text);
    // Whole sets are compared, so a leftover file fails the case just as a missing one does.
    EXPECT_EQ(tree(fs::path(root) / "work"), c.work);
    EXPECT_EQ(tree(fs::path(root) / "outside"), c.outside);
}

std::string error_line(const std::string& message) { return "Compilation error: error: " + message + "\n"; }

// The expected tree holds the script alone: the name has to be refused before any product folder
// is made.
OutputCase basename_case(const std::string& name, const std::string& value) {
    return {{name,
             {"-c", "game.zoq", "-q", "-s", "build.output_basename=" + value},
             {script, libraries},
             70,
             exactly(""),
             exactly(error_line("build.output_basename '" + value +
                                "' has no file name part to name the product (it ends in '/', '.' or '..')"))},
            {"game.zoq"}};
}

// Unlike the basename cases, an empty game/ folder is expected to remain, since this refusal comes
// after the folder is created.
OutputCase windows_name_case(const std::string& name, const std::string& destination, const std::string& message) {
    return {{name,
             {"-c", "game.zoq", "-q", "-p", "windows", "-a", "a.txt;" + destination},
             {script, windows_libraries, {"work/a.txt", "a"}},
             70,
             exactly(""),
             exactly("Compilation error: file: game.zoq\r\nline: 0 (1)\r\nERROR: " + message + "\r\n\r\n\n")},
            {"a.txt", "game/", "game.zoq"}};
}

// main() printing an expression of `terms` joined by `separator`.
CaseFile long_expression(const std::string& start, const std::string& term, int count) {
    std::string text = "void main() {\n  string s = \"abc\";\n  int x = 0;\n  print(" + start;
    for (int i = 0; i < count; ++i) text += term;
    return {"work/game.zoq", text + ");\n}\n"};
}

const std::set<std::string> linux_product = {
    "game.zoq", "game/", "game/game", "game/lib/", "game/lib/libphonon.so", "game/lib/third_party_notices.txt"};

// The final `true` hides the failure of cat, so the hook succeeds and the build goes on to copy
// the libraries onto a disk that is now full.
const std::string hook_fills_the_disk =
    "build.prepack_command=sh -c \"cat /dev/zero 2>/dev/null > {root}/work/full/fill; true\"";

// Link targets are relative to the folder holding the link: work/game/lib with ../../outside and
// work/game with ../outside both reach outside/. The first is refused, while in the second the
// output folder itself is the link and the product is expected behind it. In the nesting cases
// 2100 chained calls exceed the limit of 2048, whereas 100000 added terms must still build.
const OutputCase output_cases[] = {
    {{"lib_link_leading_out",
      {"-c", "game.zoq", "-q"},
      {script, libraries, {"work/game/lib", "", 0644, "../../outside"}, {"outside/keep", ""}},
      70,
      exactly(""),
      exactly(error_line("unable to bundle required native libraries: {root}/work/game/lib leads outside the output "
                         "folder {root}/work/game"))},
     {"game/", "game/lib", "game.zoq"},
     {"keep"}},
    {{"output_folder_that_is_a_link",
      {"-c", "game.zoq", "-q"},
      {script, libraries, {"work/game", "", 0644, "../outside"}, {"outside/keep", ""}}},
     {"game", "game.zoq"},
     {"game", "keep", "lib/", "lib/libphonon.so", "lib/third_party_notices.txt"}},
    basename_case("basename_root", "/"),
    basename_case("basename_dot", "."),
    basename_case("basename_dot_dot", ".."),
    basename_case("basename_climbing", "x/.."),
    basename_case("basename_trailing_slash", "trail/"),
    windows_name_case("windows_trailing_dot", "a.",
                      "asset destination 'a.' has a name ending in a dot or a space, which Windows drops"),
    windows_name_case("windows_trailing_space", "sub /a.txt",
                      "asset destination 'sub /a.txt' has a name ending in a dot or a space, which Windows drops"),
    windows_name_case("windows_latin1", "\xe9t\xe9.txt",
                      "asset destination '\xe9t\xe9.txt' is not valid UTF-8, which Windows file names need"),
    {{"sum_of_100000_terms", {"-c", "game.zoq", "-q"}, {long_expression("x", "+1", 100000), libraries}}, linux_product},
    {{"mixed_operators_past_the_nesting_limit",
      {"-c", "game.zoq", "-q"},
      {long_expression("x", "-2*3+1", 3000), libraries}},
     linux_product},
    {{"method_chain_past_the_nesting_limit",
      {"-c", "game.zoq", "-q"},
      {long_expression("s", ".substr(0)", 2100), libraries},
      70,
      exactly(""),
      exactly("Compilation error: file: game.zoq\r\nline: 4 (3)\r\nERROR: expression nesting exceeds the C++ "
              "compiler's limit of 2048 levels\r\n\r\n\n")},
     {"game.zoq", "game/"}},
    {{"full_disk_before_the_link",
      {"-c", "game.zoq", "-q", "-s", "build.output_basename=full/game"},
      {script, libraries},
      70,
      exactly(""),
      exactly(error_line("no space left on {root}/work/full/game\nNative compilation failed."))},
     {"full/", "full/fill", "full/game/", "game.zoq"},
     {},
     Disk::full},
    {{"full_disk_for_the_libraries",
      {"-c", "game.zoq", "-q", "-s", "build.output_basename=full/game", "-s", hook_fills_the_disk},
      {script, libraries},
      70,
      exactly(""),
      exactly(error_line("unable to bundle required native libraries: no space left on {root}/work/full/game/lib"))},
     {"full/", "full/fill", "full/game/", "game.zoq"},
     {},
     Disk::filled_by_hook},
};

// The case names become part of the test names, so they must be unique and use only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Output, OutputRobustness, ::testing::ValuesIn(output_cases),
                         [](const auto& info) { return info.param.run.name; });

} // namespace
