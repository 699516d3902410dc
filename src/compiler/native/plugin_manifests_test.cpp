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
    const std::vector<PluginManifest> manifests = read_plugin_manifests({first, scratch / "absent", second});
    std::vector<std::string> names;
    for (const PluginManifest& manifest : manifests) names.push_back(manifest.name);
    EXPECT_THAT(names, ElementsAre("alpha", "Mid", "Zeta"));

    const PluginManifest* zeta = find_plugin_manifest(manifests, "zEtA");
    ASSERT_NE(zeta, nullptr);
    EXPECT_EQ(zeta->library, "zeta.so");
    EXPECT_EQ(zeta->header, "zeta.h");
    EXPECT_EQ(zeta->folder, first);
    EXPECT_EQ(find_plugin_manifest(manifests, "alpha")->include, "inc");
    EXPECT_EQ(find_plugin_manifest(manifests, "nolib"), nullptr);
}

} // namespace
} // namespace ZOQ::Compiler
