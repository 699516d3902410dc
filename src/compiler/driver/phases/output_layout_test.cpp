/*
 * Checks the layout of build products against real files in a temporary folder, because
 * recognising the script under another name needs existing files, and then checks that output
 * names without a file name part are refused.
 */
#include "driver/phases/output_layout.h"

#include <gtest/gtest.h>

#include <fstream>
#include <unistd.h>

using namespace ZOQ::Compiler;
namespace fs = std::filesystem;

TEST(OutputLayout, NamesFoldersAndModes) {
    fs::path p = fs::temp_directory_path() / ("zoq-layout-" + std::to_string(getpid()));
    fs::create_directories(p);
    std::ofstream(p / "game.zoq") << "";
    // Serves as the script without extension below, and as a neighbour of game.zoq that must not
    // be taken for the script.
    std::ofstream(p / "game") << "";

    OutputLayout plain = *compute_output_layout((p / "game.zoq").string(), "", "linux");
    EXPECT_EQ(plain.base_name, "game");
    EXPECT_EQ(plain.output_folder, p / "game");
    EXPECT_EQ(staging_folder_for_mode(plain, 1), p / "game");
    EXPECT_EQ(staging_folder_for_mode(plain, 0), p);
    EXPECT_FALSE(executable_replaces_script(plain, p / "game"));

    OutputLayout bare = *compute_output_layout((p / "game").string(), "", "linux");
    EXPECT_FALSE(bare.script_distinct);
    EXPECT_EQ(bare.output_folder, p / "game_build");
    // Mode 0 stages beside the script, so the program would land on p/game itself; mode 1 puts it
    // at p/game_build/game, out of the way.
    EXPECT_TRUE(executable_replaces_script(bare, staging_folder_for_mode(bare, 0) / bare.base_name));
    EXPECT_FALSE(executable_replaces_script(bare, staging_folder_for_mode(bare, 1) / bare.base_name));

    // A relative name starts at the script's folder, with the platform word put in first.
    OutputLayout named = *compute_output_layout((p / "game.zoq").string(), "out/$platform/app", "linux");
    EXPECT_EQ(named.base_name, "app");
    EXPECT_EQ(named.output_parent, p / "out" / "linux");

    // An absolute name equal to the script keeps its extension in the base name, hence the folder
    // "game.zoq_build".
    OutputLayout itself = *compute_output_layout((p / "game.zoq").string(), (p / "game.zoq").string(), "linux");
    EXPECT_EQ(itself.output_folder, p / "game.zoq_build");
    EXPECT_TRUE(executable_replaces_script(itself, staging_folder_for_mode(itself, 0) / itself.base_name));
    fs::remove_all(p);
}

TEST(OutputLayout, RefusesBaseNamesWithoutFileName) {
    // "/" and "trail/" leave an empty last part; the others end in "." or "..". They are refused
    // before any file is looked at, so /p need not exist.
    for (const char* value : {"/", ".", "..", "x/..", "trail/", "out/."}) {
        const Result<OutputLayout> layout = compute_output_layout("/p/game.zoq", value, "linux");
        ASSERT_FALSE(layout) << value;
        EXPECT_NE(layout.error().find("build.output_basename '" + std::string(value) + "'"), std::string::npos);
    }
}
