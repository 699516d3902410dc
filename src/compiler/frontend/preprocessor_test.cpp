/*
 * Tests the preprocessor mainly through fixture directories: each one is read by read_fixture, run
 * through preprocess_script, flattened to text by dump and compared with its expected.txt as a
 * single string. Three smaller tests check wildcard matching, comment stripping and the error
 * check directly. The fixtures touch two pieces of state outside the result, the compiler options
 * and the working directory, and both are put in order around each run.
 */
#include "frontend/preprocessor.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "frontend/preprocess_search.h"
#include "frontend/preprocess_text.h"
#include "registry/compiler_options.h"
#include "support/test_files.h"

using namespace ZOQ::Compiler;
namespace fs = std::filesystem;

namespace {

const fs::path fixture_root = fs::path(ZOQ_SOURCE_DIR) / "tests/frontend/preprocessor";

// The search resumes behind the inserted text, so a replacement that contains the searched text is
// not replaced again. The searched text must not be empty, or the loop would not end.
std::string replace_all(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

const char* severity_name(int32_t severity) {
    return severity == 2 ? "error" : severity == 1 ? "warning" : "information";
}

// Everything a run produced, one fact a line: each output line with its
// origin, the diagnostics, then the pragma requests and module namespaces.
std::string dump(const PreprocessResult& result) {
    std::ostringstream out;
    std::istringstream text(result.text);
    std::string line;
    for (size_t i = 0; std::getline(text, line); ++i) {
        // A line without an origin is shown as ?:0, so a mismatch appears in the comparison
        // instead of reading past the vector.
        const LineOrigin& origin = i < result.line_origins.size() ? result.line_origins[i] : LineOrigin{"?", 0};
        out << origin.file << ':' << origin.line << '|' << replace_all(line, "\r", "\\r") << '\n';
    }
    // Counts line feeds rather than the lines read above, because getline also returns a last line
    // that has no line feed. The text "a\nb" with two origins prints two normal lines, yet has one
    // line feed and is reported here.
    if (std::count(result.text.begin(), result.text.end(), '\n') != std::ptrdiff_t(result.line_origins.size()))
        out << "line origins out of step with the text\n";
    for (const Diagnostic& d : result.diagnostics)
        out << severity_name(d.severity) << ' ' << d.file << ':' << d.line << ':' << d.column << '|' << d.message
            << '\n';
    if (result.console) out << "console\n";
    if (result.no_auto_chdir) out << "no_auto_chdir\n";
    for (const auto& [key, value] : result.config_pairs) out << "config " << key << '|' << value << '\n';
    for (const std::string& path : result.lib_cpp_files) out << "lib_cpp " << path << '\n';
    for (const std::string& name : result.plugins) out << "plugin " << name << '\n';
    for (const EmbeddedPackSpec& pack : result.embedded_packs)
        out << "embed " << pack.argument << '|' << pack.declaring_file << ':' << pack.line << '\n';
    for (const AssetSpec& asset : result.assets)
        out << (asset.document ? "document " : "asset ") << asset.argument << '|' << asset.declaring_file << ':'
            << asset.line << '\n';
    for (const auto& [module, name] : compiler_options().module_namespaces)
        out << "namespace " << module << '|' << name << '\n';
    return out.str();
}

// A fixture is a directory with the script files and "expected.txt": option
// lines ("@define word", "@forced name", "@include_directory dir", "@main
// file", "@working_directory" to run inside the fixture with relative paths)
// and then the dump of the run, with the fixture's own path removed.
struct Fixture {
    bool in_working_directory = false;
    std::vector<std::string> defines;
    std::vector<std::string> forced;
    std::vector<fs::path> include_directories;
    std::string main = "main.zoq";
    std::string expected;
};

// Options take effect in the order they are read: @working_directory has to come before any
// @include_directory it should apply to, since the flag decides at that moment whether the
// fixture's path is put in front.
Fixture read_fixture(const fs::path& directory) {
    Fixture fixture;
    std::istringstream in(read_file(directory / "expected.txt"));
    std::string line;
    while (std::getline(in, line)) {
        // Any line beginning with @ is taken as an option, wherever it stands, so expected output
        // cannot begin with that character. Other lines, blank ones included, get a line feed
        // back, which makes a missing one at the end of the file harmless.
        if (!line.starts_with('@')) {
            fixture.expected += line + '\n';
            continue;
        }
        size_t space = line.find(' ');
        // For "@forced a.zoq" the space is at 7, so the option is the 6 characters from index 1
        // and the value starts at 8. Without a space the whole rest is the option and the value is
        // empty.
        std::string option = line.substr(1, space == std::string::npos ? std::string::npos : space - 1);
        std::string value = space == std::string::npos ? "" : line.substr(space + 1);
        if (option == "define")
            fixture.defines.push_back(value);
        else if (option == "forced")
            fixture.forced.push_back(value);
        else if (option == "include_directory")
            fixture.include_directories.push_back(fixture.in_working_directory ? fs::path(value) : directory / value);
        else if (option == "working_directory")
            fixture.in_working_directory = true;
        else if (option == "main")
            fixture.main = value;
        else
            ADD_FAILURE() << "unknown fixture option " << line;
    }
    return fixture;
}

class PreprocessorFixture : public ::testing::TestWithParam<std::string> {
protected:
    // The options outlive a single run, so they are initialised on both sides of each fixture to
    // keep its namespaces from showing up in the next dump.
    void SetUp() override { init_compiler_options(compiler_options()); }
    void TearDown() override { init_compiler_options(compiler_options()); }
};

TEST_P(PreprocessorFixture, ProducesTheExpectedLinesAndDiagnostics) {
    fs::path directory = fixture_root / GetParam();
    Fixture fixture = read_fixture(directory);
    PreprocessorContext context(fixture.include_directories);
    for (const std::string& word : fixture.defines) context.define(word);
    // The working directory belongs to the whole process, so it is remembered here and restored
    // before the result is compared.
    fs::path working_directory = fs::current_path();
    if (fixture.in_working_directory) fs::current_path(directory);
    PreprocessResult result = preprocess_script(
        context, fixture.in_working_directory ? fs::path(fixture.main) : directory / fixture.main, fixture.forced);
    fs::current_path(working_directory);
    // Removing the fixture's path lets expected.txt hold relative names that do not depend on
    // where the sources are checked out.
    EXPECT_EQ(replace_all(dump(result), directory.string() + "/", ""), fixture.expected);
}

// Each directory under the fixture root becomes one test, so adding a directory adds a test
// without touching this code. Sorting fixes the test order, which directory iteration leaves open.
std::vector<std::string> fixture_names() {
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(fixture_root))
        if (entry.is_directory()) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The directory name becomes the test name, and GoogleTest accepts only ASCII letters, digits and
// underscores there.
INSTANTIATE_TEST_SUITE_P(Trees, PreprocessorFixture, ::testing::ValuesIn(fixture_names()),
                         [](const auto& info) { return info.param; });

// The repeated-star cases cover going back: in a*b*c against axxbyybc the second star has to widen
// past yyb before c matches. The cases with an empty name cover what is left of the pattern once
// the name has run out: a star may remain, a question mark may not.
TEST(PreprocessorNamePattern, MatchesWildcardsWithoutCase) {
    struct Case {
        const char* pattern;
        const char* name;
        bool matches;
    };
    for (const Case& c : std::initializer_list<Case>{
             {"*.zoq", "a.zoq", true},
             {"*.ZOQ", "Main.zoq", true},
             {"?.zoq", "ab.zoq", false},
             {"a*b*c", "axxbyybc", true},
             {"a*bc", "abcbc", true},
             {"a*bc", "abcbd", false},
             {"*", "", true},
             {"**x", "x", true},
             {"a*", "b", false},
             {"x*", "x*", true},
             {"?", "", false},
             {"", "a", false},
         })
        EXPECT_EQ(matches_name_pattern(c.pattern, c.name), c.matches) << c.pattern << " ~ " << c.name;
}

TEST(PreprocessorComments, StripKeepsQuotesAndCarriesBlockComments) {
    struct Case {
        const char* line;
        bool in_block_before;
        const char* stripped;
        bool in_block_after;
    };
    for (const Case& c : std::initializer_list<Case>{
             {"a // b", false, "a ", false},
             {"a /* b */ c", false, "a    c", false},
             {"a /* b", false, "a  ", true},
             {"still */ x", true, "  x", false},
             {"inside", true, "", true},
             {"s = \"// not a comment\"; // one", false, "s = \"// not a comment\"; ", false},
             {"'\\'' /* x */", false, "'\\''   ", false},
             {"\"\\\" /* still quoted", false, "\"\\\" /* still quoted", false},
         }) {
        // A copy, because strip_comments changes the flag through its reference.
        bool in_block = c.in_block_before;
        EXPECT_EQ(strip_comments(c.line, in_block), c.stripped) << c.line;
        EXPECT_EQ(in_block, c.in_block_after) << c.line;
    }
}

TEST(PreprocessorErrors, OnlyErrorsCount) {
    PreprocessResult result;
    push_diagnostic(result, "a.zoq", 1, 1, "a warning", Diagnostic::warning);
    EXPECT_FALSE(has_preprocess_errors(result));
    // Leaves out the severity to cover the default argument, which is error.
    push_diagnostic(result, "a.zoq", 2, 1, "an error");
    EXPECT_TRUE(has_preprocess_errors(result));
}

} // namespace
