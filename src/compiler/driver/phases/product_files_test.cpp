/*
 * Exercises the partial-name scheme and the write-then-rename path on real files in a scratch
 * folder. Results are judged by the folder listing as well as by contents, so a partial file left
 * behind fails the test. The second test is one sequence: its later listings count on the files
 * that earlier steps left.
 */
#include "driver/phases/product_files.h"

#include "support/scratch_directory.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <unistd.h>

namespace ZOQ::Compiler {
namespace {

namespace fs = std::filesystem;

// Sorted because directory_iterator promises no order. Names with a leading dot are listed too,
// which is how a leftover partial file shows up.
std::vector<std::string> names(const fs::path& folder) {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(folder)) found.push_back(entry.path().filename().string());
    std::sort(found.begin(), found.end());
    return found;
}

TEST(ProductFiles, PartialNamesKeepTheFolderAndTheExtension) {
    const std::string pid = std::to_string(::getpid());
    // Only the last extension moves behind the pid, since the stem of game.tar.gz is game.tar.
    EXPECT_EQ(partial_path("/out/game.tar.gz"), fs::path("/out/.game.tar.zoq-partial-" + pid + ".gz"));
    EXPECT_EQ(partial_path("/out/game"), fs::path("/out/.game.zoq-partial-" + pid));
}

TEST(ProductFiles, OnlyACompleteFileGetsItsName) {
    ScratchDirectory dir;
    write_file(dir / "game.zip", "old");
    const Result<void> failed = write_into_place(dir / "game.zip", [](const fs::path& partial) -> Result<void> {
        // Something is on disk when the callback fails, so both the removal and the untouched old
        // file are really tested.
        write_file(partial, "half");
        return fail("disk full");
    });
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), "disk full");
    EXPECT_EQ(names(dir.path()), std::vector<std::string>{"game.zip"});
    EXPECT_EQ(read_file(dir / "game.zip"), "old");

    ASSERT_TRUE(write_into_place(dir / "game.zip", [](const fs::path& partial) -> Result<void> {
        write_file(partial, "new");
        return {};
    }));
    EXPECT_EQ(read_file(dir / "game.zip"), "new");

    write_file(dir / "tool", "#!/bin/sh\n");
    fs::permissions(dir / "tool", fs::perms::owner_all);
    ASSERT_TRUE(copy_into_place(dir / "tool", dir / "copy"));
    ASSERT_TRUE(copy_into_place(dir / "copy", dir / "copy")); // the same file: left alone
    EXPECT_EQ(fs::status(dir / "copy").permissions() & fs::perms::owner_exec, fs::perms::owner_exec);
    // A missing source must leave neither a partial file nor a changed listing.
    const Result<void> missing = copy_into_place(dir / "none", dir / "copy");
    ASSERT_FALSE(missing);
    EXPECT_EQ(names(dir.path()), (std::vector<std::string>{"copy", "game.zip", "tool"}));

    // What is still tracked goes at the end of a build.
    track_path(dir / "bundle");
    write_file(dir / "bundle/game", "x");
    remove_tracked_paths();
    EXPECT_FALSE(fs::exists(dir / "bundle"));
}

} // namespace
} // namespace ZOQ::Compiler
