/*
 * Runs the asset and pack checks and the copy step against real files in a temporary folder that
 * is rebuilt for each test. The checks are judged by the copies, packs and diagnostics they
 * produce, and the copy step by its result and the file's write time. The tests pass false for
 * `windows`, so the Windows naming rules are not exercised here.
 */
#include "driver/phases/assets.h"

#include <gtest/gtest.h>

#include <fstream>
#include <unistd.h>

using namespace ZOQ::Compiler;
namespace fs = std::filesystem;

namespace {

// Holds a script path, a staging folder and a few small source files. The script itself is not
// created, as only its path is used.
struct AssetFixture : ::testing::Test {
    fs::path root, script, staging;
    void SetUp() override {
        // The process id keeps test processes running at the same time out of each other's
        // folders. Leftovers under the same id are removed first.
        root = fs::temp_directory_path() / ("zoq-assets-" + std::to_string(getpid()));
        fs::remove_all(root);
        fs::create_directories(root / "out");
        script = root / "game.zoq";
        // Resolved in the same way as the destinations in `check_assets`, so the comparisons hold
        // even if the temporary folder is reached through a link.
        staging = fs::weakly_canonical(root / "out");
        write("sounds/a.ogg", "aaaa");
        write("b.ogg", "bbbb");
        write("packs/a/data.pack", "1");
        write("packs/b/data.pack", "2");
    }
    void TearDown() override { fs::remove_all(root); }
    void write(const std::string& name, const std::string& content) {
        fs::create_directories((root / name).parent_path());
        std::ofstream(root / name, std::ios::binary) << content;
    }
    AssetSpec spec(const std::string& text, int line) { return {text, script.string(), line, false}; }
};

} // namespace

TEST_F(AssetFixture, SpecificationsBecomeCopiesOrDiagnosticsAtTheirLine) {
    std::vector<AssetSpec> specs = {
        spec("sounds/a.ogg", 1),    spec("  $ \"b.ogg;data/b.ogg\" ", 2),
        spec("sounds/a.ogg", 3), // the same again: accepted once
        spec("b.ogg;a.ogg", 4),  // another source, same destination
        spec("b.ogg;../up.ogg", 5), spec("b.ogg;/abs.ogg", 6),
        spec("missing.ogg", 7),     spec("b.ogg;game.exe", 8),
        spec("b\"x.ogg", 9),        spec("b.ogg;.", 10),
    };
    std::vector<AssetCopy> copies;
    std::vector<Diagnostic> diagnostics;
    check_assets(specs, script, staging, staging / "game.exe", false, copies, diagnostics);
    ASSERT_EQ(copies.size(), 2u);
    EXPECT_EQ(copies[0].destination, staging / "a.ogg"); // the file name when no destination is given
    EXPECT_EQ(copies[1].source, root / "b.ogg");
    EXPECT_EQ(copies[1].destination, staging / "data" / "b.ogg");
    std::vector<std::pair<int, std::string>> got;
    for (const Diagnostic& d : diagnostics) {
        EXPECT_EQ(d.file, script.string());
        EXPECT_EQ(d.column, 1);
        EXPECT_EQ(d.severity, 2);
        got.emplace_back(d.line, d.message);
    }
    EXPECT_EQ(got, (std::vector<std::pair<int, std::string>>{
                       {4, "multiple assets target the same output path"},
                       {5, "asset destination escapes the output directory"},
                       {6, "asset destination must be relative to the output directory"},
                       {7, "unable to locate asset 'missing.ogg'"},
                       {8, "asset destination replaces the native executable"},
                       {9, "invalid asset path specification"},
                       {10, "asset destination escapes the output directory"},
                   }));
}

// Of the five requests only the first is kept. The last names a file that exists beside its own
// declaring file, which shows that the lookup starts there, but its name is already taken.
TEST_F(AssetFixture, PacksAreFoundBesideTheirDeclaringFileOnceByName) {
    std::vector<EmbeddedPackSpec> specs = {
        {"packs/a/data.pack", script.string(), 1},
        {"\"packs/b/data.pack\"", script.string(), 2},
        {"nothing.pack", script.string(), 3},
        {"", script.string(), 4},
        {"data.pack", (root / "packs/b/inc.zoq").string(), 5},
    };
    std::vector<EmbeddedPack> packs;
    std::vector<Diagnostic> diagnostics;
    check_embedded_packs(specs, packs, diagnostics);
    ASSERT_EQ(packs.size(), 1u);
    EXPECT_EQ(packs[0].path, root / "packs" / "a" / "data.pack");
    EXPECT_EQ(packs[0].name, "data.pack");
    ASSERT_EQ(diagnostics.size(), 4u);
    EXPECT_EQ(diagnostics[0].message, "duplicate embedded pack name 'data.pack'");
    EXPECT_EQ(diagnostics[1].message, "unable to locate embedded pack 'nothing.pack'");
    EXPECT_EQ(diagnostics[2].message, "invalid embedded pack path");
    EXPECT_EQ(diagnostics[3].message, "duplicate embedded pack name 'data.pack'");
    EXPECT_EQ(diagnostics[3].line, 5);
}

// Copies one asset three times: into an empty place, over an identical file, and after the source
// has changed.
TEST_F(AssetFixture, CopyingLeavesIdenticalFilesAndRefusesChangedOnes) {
    std::vector<AssetCopy> copies = {{root / "sounds" / "a.ogg", staging / "sounds" / "a.ogg"}};
    ASSERT_TRUE(copy_assets(copies, staging, false));
    auto first = fs::last_write_time(staging / "sounds" / "a.ogg");
    ASSERT_TRUE(copy_assets(copies, staging, false)); // unchanged: nothing copied
    // An unchanged write time shows that the second call did not rewrite the file.
    EXPECT_EQ(fs::last_write_time(staging / "sounds" / "a.ogg"), first);
    // Equal sizes get past the size test, so the refusal must come from comparing the bytes.
    write("sounds/a.ogg", "zzzz"); // same size, other bytes
    const Result<void> changed = copy_assets(copies, staging, false);
    ASSERT_FALSE(changed) << "changed asset accepted";
    EXPECT_EQ(changed.error(),
              "asset destination already exists with different content: " + (staging / "sounds" / "a.ogg").string());
}
