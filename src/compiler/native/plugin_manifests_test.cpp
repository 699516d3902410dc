/*
 * Tests loading and lookup through real files in scratch directories, and the search for
 * unrequested uses on a record built in memory. The loader gives no reason for leaving a manifest
 * out, so the tests see a rejection only as a missing record.
 */
#include "native/plugin_manifests.h"

#include "support/scratch_directory.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace ZOQ::Compiler {
namespace {

using ::testing::ElementsAre;

TEST(PluginManifests, AcceptedRecordsSortedAndFound) {
    ScratchDirectory scratch;
    const auto first = scratch / "lib_linux", second = scratch / "release" / "lib_linux";
    // Three records survive. The others fall to one rule each: nolib has no library, nested has a
    // slash in it, abi is not version 1, broken is not valid JSON, hidden has nothing before the
    // suffix and notes.json has the wrong suffix. ZETA is valid but loses to Zeta, because its
    // folder is read later.
    const std::pair<std::filesystem::path, std::string> files[] = {
        {first / "zeta.zoqplugin.json", R"({"name": "Zeta", "library": "zeta.so", "header": "zeta.h", "abi": 1})"},
        {first / "Alpha.ZoqPlugin.JSON", R"({"name": "alpha", "library": "alpha.so", "include": "inc"})"},
        {first / "nolib.zoqplugin.json", R"({"name": "nolib"})"},
        {first / "nested.zoqplugin.json", R"({"name": "nested", "library": "sub/nested.so"})"},
        {first / "abi.zoqplugin.json", R"({"name": "abi", "library": "abi.so", "abi": 2})"},
        {first / "broken.zoqplugin.json", R"({"name": "broken", )"},
        {first / ".zoqplugin.json", R"({"name": "hidden", "library": "hidden.so"})"},
        {first / "notes.json", R"({"name": "notes", "library": "notes.so"})"},
        {second / "zeta2.zoqplugin.json", R"({"name": "ZETA", "library": "other.so"})"},
        {second / "mid.zoqplugin.json", R"({"name": "Mid", "library": "mid.so", "schema": 1})"},
    };
    for (const auto& [path, text] : files) write_file(path, text);
    // The absent folder in the middle must be skipped without stopping the read of the one after
    // it.
    const std::vector<PluginManifest> manifests = read_plugin_manifests({first, scratch / "absent", second});
    std::vector<std::string> names;
    for (const PluginManifest& manifest : manifests) names.push_back(manifest.name);
    // Plain byte order would put the capitals first, as Mid, Zeta, alpha; the lower-cased
    // comparison puts alpha in front.
    EXPECT_THAT(names, ElementsAre("alpha", "Mid", "Zeta"));

    const PluginManifest* zeta = find_plugin_manifest(manifests, "zEtA");
    ASSERT_NE(zeta, nullptr);
    EXPECT_EQ(zeta->library, "zeta.so");
    EXPECT_EQ(zeta->header, "zeta.h");
    EXPECT_EQ(zeta->folder, first);
    EXPECT_EQ(find_plugin_manifest(manifests, "alpha")->include, "inc");
    EXPECT_EQ(find_plugin_manifest(manifests, "nolib"), nullptr);
}

TEST(PluginManifests, FieldRulesAcceptOrRejectAManifest) {
    // Each field is added to a manifest that is valid without it, so it alone decides the outcome.
    // Note the contrast: aliases that are not an array are ignored, while exports that are not an
    // object reject the manifest.
    const std::pair<const char*, bool> cases[] = {
        {R"("schema": "1")", true},
        {R"("schema": 2)", false},
        {R"("include": "..")", false},
        {R"("header": ".")", false},
        {R"("interface": "dir/api.zoq")", false},
        {R"("import_library": "game.lib")", true},
        {R"("exports": {"Game.play": "game_play"})", true},
        {R"("exports": {"Game.play": "game-play"})", false},
        {R"("exports": {"Game.play": ""})", false},
        {R"("exports": {"Game.play": null})", false},
        {R"("exports": ["game_play"])", false},
        {R"("exports": null)", false},
        {R"("aliases": ["a", "", "a", "b"])", true},
        {R"("aliases": "a")", true},
        {R"("aliases": ["a", null])", false},
    };
    for (const auto& [field, accepted] : cases) {
        // A fresh directory per case keeps the count at 0 or 1, with no file left from the case
        // before.
        ScratchDirectory scratch;
        write_file(scratch / "game.zoqplugin.json",
                   std::string(R"({"name": "game", "library": "libgame.so", )") + field + "}");
        EXPECT_EQ(read_plugin_manifests({scratch.path()}).size(), accepted ? 1u : 0u) << field;
    }
    ScratchDirectory scratch;
    write_file(scratch / "game.zoqplugin.json",
               R"({"name": "game", "library": "libgame.so", "aliases": ["a", "", "a", "b"], "symbols": ["Rumble"],
                   "interface": "game.zoq", "exports": {"Sound.get_loud": "sound_loud", "beep": "game_beep"}})");
    // Covers the scanner's special cases: a namespace that gives no prefix, a reserved word with
    // braces inside a function body, a nested class, a name that merely begins with a reserved
    // word, and a function inside a comment.
    write_file(scratch / "game.zoq", "namespace audio { void tone(int hz); }\n"
                                     "class Sound { void play() { if (true) {} } bool get_loud(); "
                                     "class Inner { int sizeof_x(); } }\n"
                                     "void beep(); // void hidden();\n");
    // The same folder is passed twice and must still give one record.
    const std::vector<PluginManifest> manifests = read_plugin_manifests({scratch.path(), scratch.path()});
    ASSERT_EQ(manifests.size(), 1u);
    const PluginManifest& game = manifests[0];
    EXPECT_THAT(game.aliases, ElementsAre("a", "b"));
    // Rumble comes first as the manifest's own symbol; the scanned names follow in file order,
    // with Sound.loud derived from get_loud.
    EXPECT_THAT(game.symbols, ElementsAre("Rumble", "tone", "Sound", "Sound.play", "Sound.get_loud", "Sound.loud",
                                          "Inner", "Inner.sizeof_x", "beep"));
    EXPECT_EQ(find_plugin_manifest(manifests, "B"), &game);
    // Only Sound.get_loud is exported, so this goes through the accessor try.
    EXPECT_EQ(exported_symbol_for(game, "Sound.loud"), "sound_loud");
    EXPECT_EQ(exported_symbol_for(game, "beep"), "game_beep");
    EXPECT_EQ(exported_symbol_for(game, "tone"), "");
    // Matches the derived Sound.loud by its last part; the last part of Sound.get_loud is get_loud
    // and would not match.
    EXPECT_EQ(find_plugins_declaring_symbol(manifests, "LOUD").size(), 1u);
    EXPECT_TRUE(find_plugins_declaring_symbol(manifests, "quiet").empty());
}

TEST(PluginManifests, UnrequestedUsesNeedTheDottedTokensOutsideCommentsAndStrings) {
    PluginManifest sound;
    sound.name = "Audio";
    sound.aliases = {"snd"};
    sound.symbols = {"Sound.play", "beep"};
    const std::vector<PluginManifest> manifests{sound};
    // Spaces around the dot do not matter because tokens are compared, but letter case does: Beep
    // is not beep.
    const std::pair<const char*, bool> cases[] = {
        {"Sound . play();", true},
        {"Sound::play();", false},
        {"// Sound.play\n/* beep */", false},
        {"string s = \"beep\"; 'b';", false},
        {"beep();", true},
        {"Beep();", false},
    };
    for (const auto& [script, used] : cases) {
        const std::vector<PluginUse> uses = find_unrequested_plugin_uses(manifests, script, {});
        EXPECT_EQ(uses.size(), used ? 1u : 0u) << script;
        // SND is an alias of Audio in another case, so the plugin counts as requested and even a
        // real use is not reported.
        EXPECT_TRUE(find_unrequested_plugin_uses(manifests, script, {"SND"}).empty()) << script;
    }
    // The script uses beep first, but Sound.play stands first in the symbols and is the one
    // reported.
    EXPECT_EQ(find_unrequested_plugin_uses(manifests, "beep(); Sound.play();", {})[0].symbol, "Sound.play");
}

} // namespace
} // namespace ZOQ::Compiler
