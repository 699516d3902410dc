/*
 * These tests pin the type table's order and counts, and the lookups built on it. Expected values
 * of api_type_kind are one higher than the kind stored in the table.
 */
#include "registry/api_type_kinds.h"

#include "registry/module_map_scope.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace ZOQ::Compiler {
namespace {

TEST(ApiTypeKinds, TableIsSortedAndComplete) {
    auto entries = api_type_kinds();
    ASSERT_EQ(entries.size(), 199u);
    // Using >= makes one search catch both faults: a name out of order and a name that appears
    // twice.
    EXPECT_TRUE(std::adjacent_find(entries.begin(), entries.end(),
                                   [](const auto& a, const auto& b) { return a.name >= b.name; }) == entries.end());
    EXPECT_EQ(std::count_if(entries.begin(), entries.end(), [](const auto& e) { return e.kind == 0; }), 47);
    EXPECT_EQ(entries.front().name, "aabb");
    EXPECT_EQ(find_api_type_kind("memory_writer")->access_mask, 0x80000);
    EXPECT_EQ(find_api_type_kind("int")->access_mask, 0x4);
    EXPECT_EQ(find_api_type_kind("string")->kind, 0);
}

TEST(ApiTypeKind, DistinguishesValueAndReferenceTypes) {
    struct Case {
        const char* name;
        int kind;
    } cases[] = {
        {"audio_node", 2}, {"sound", 2},       {"game_window", 2},  {"vector", 1},
        {"timestamp", 1},  {"string", 1},      {"int", 2},          {"uint64", 2},
        {"int32", 0},      {"int8", 0},        {"uint8", 0},        {"array", 0},
        {"", 0},           {"audio_node@", 0}, {"spec::vector", 0}, {"audio::sound", 0},
    };
    // No map is set yet, so audio::sound is looked up with its prefix and yields 0. Handles such
    // as audio_node@ also miss, because the lookup needs the bare name.
    for (const Case& c : cases) EXPECT_EQ(api_type_kind(c.name), c.kind) << c.name;
    ModuleMapScope map({{"sound", "audio"}});
    EXPECT_EQ(api_type_kind("audio::sound"), 2);
    // The prefix is removed just for names of the mapped module; vector is not one, so the lookup
    // still fails.
    EXPECT_EQ(api_type_kind("audio::vector"), 0);
}

TEST(PrimitiveTypeNames, HoldTheTwelveScriptPrimitives) {
    const auto& names = primitive_type_names();
    EXPECT_EQ(names.size(), 12u);
    EXPECT_TRUE(names.contains("int") && names.contains("uint") && names.contains("string"));
    EXPECT_FALSE(names.contains("int32") || names.contains("uint32"));
}

} // namespace
} // namespace ZOQ::Compiler
