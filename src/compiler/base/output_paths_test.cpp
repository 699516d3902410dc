/*
 * Runs the path functions on a real folder tree with links that stay inside the output folder and
 * links that leave it. It checks the returned paths, the folders made, the refusal messages, and
 * that nothing appeared outside.
 */
#include "base/output_paths.h"

#include "support/scratch_directory.h"

#include <fstream>
#include <gtest/gtest.h>

namespace ZOQ::Compiler {
namespace {

namespace fs = std::filesystem;

TEST(OutputPaths, MakesFoldersAndRefusesWaysOut) {
    ScratchDirectory scratch;
    const fs::path root = scratch / "game", outside = scratch / "outside";
    fs::create_directories(root / "inner");
    fs::create_directories(outside);
    fs::create_directory_symlink(outside, root / "lib");
    // A relative target, so it resolves against the link's folder, root.
    fs::create_directory_symlink("inner", root / "linked");
    // The target does not exist; the link must be refused all the same, since writing through it
    // would create the file outside.
    fs::create_symlink(outside / "file", root / "notices.txt");
    std::ofstream(root / "plain") << "x";

    // Neither "data" nor "sounds" exists yet, so both must be made, while a.ogg itself is not.
    const Result<fs::path> made = output_file(root, "data/sounds/a.ogg");
    ASSERT_TRUE(made) << made.error();
    EXPECT_EQ(*made, root / "data/sounds/a.ogg");
    EXPECT_TRUE(fs::is_directory(root / "data/sounds"));
    EXPECT_TRUE(output_file(root, "linked/a.ogg"));
    EXPECT_TRUE(output_folder(root, "linked/deeper"));
    // The folder was requested through the link and appears at the link's target.
    EXPECT_TRUE(fs::is_directory(root / "inner/deeper"));

    struct Refused {
        const char* relative;
        bool folder;
        const char* message;
    };
    for (const Refused& refused : {
             // The first two stop at the level "lib", before anything below it is looked at, so
             // the message names the link and not the file.
             Refused{"lib/libphonon.so", false, "lib leads outside the output folder"},
             Refused{"lib/sub/x.so", false, "lib leads outside the output folder"},
             Refused{"lib", true, "lib leads outside the output folder"},
             Refused{"notices.txt", false, "notices.txt leads outside the output folder"},
             Refused{"../x", false, "leads outside the output folder"},
             Refused{"plain/x", false, "cannot create directories"},
         }) {
        const Result<fs::path> path =
            refused.folder ? output_folder(root, refused.relative) : output_file(root, refused.relative);
        ASSERT_FALSE(path) << refused.relative;
        EXPECT_NE(path.error().find(refused.message), std::string::npos) << path.error();
    }
    // Had "lib/sub" been made through the link before the refusal, this folder would hold "sub".
    EXPECT_TRUE(fs::is_empty(outside));

    // The output folder itself may be a link.
    fs::create_directory_symlink(root, scratch / "alias");
    // Links inside are judged against the resolved root, so "linked" still counts as inside when
    // the root is reached through another name.
    EXPECT_TRUE(output_file(scratch / "alias", "linked/b.ogg"));
}

} // namespace
} // namespace ZOQ::Compiler
