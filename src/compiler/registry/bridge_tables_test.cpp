#include "registry/bridge_tables.h"

#include <gtest/gtest.h>

namespace ZOQ::Compiler {
namespace {

TEST(BridgeTables, AreEmptyBeforeAPublication) {
    for (const char* type : {"string", "int[]", "vector"}) EXPECT_EQ(bridge_type_info(type), "") << type;
    EXPECT_EQ(bridge_published_name("f"), "");
    EXPECT_EQ(bridge_published_entry("f").directive, "");
    EXPECT_EQ(bridge_directive_text(), "");
}

TEST(BridgeTables, ClassifyTypeTextsAfterAPublication) {
    BridgePublication publication;
    publication.value_types = {"vector"};
    publication.object_types = {"sound"};
    publication.array_types = {"vector[]", "int[]", "uint[]"};
    publication.published_names = {{"__bridge_vector", "vector"}};
    publication.published_entries = {{"__bridge_vector", {"value", "vector @@SIZE@@"}}};
    publish_bridge_tables(publication);

    struct Case {
        const char* type;
        const char* info;
    } cases[] = {
        {"vector", "value"},
        {"const vector &in", "value"},
        {"const vector&in", "value"},
        {"vector& in", "value"},
        {"vector&out", ""},
        {"vector@", ""},
        {"sound@", "object"},
        {"sound", ""},
        {"vector[]", "array"},
        {"array<vector>", "array"},
        {"array< vector >@", "array"},
        {"int32[]", "array"},
        {"array<uint32>", "array"},
        {"int32", ""},
        {"string[]", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(bridge_type_info(c.type), c.info) << c.type;
    EXPECT_EQ(bridge_published_name("__bridge_vector"), "vector");
    EXPECT_EQ(bridge_published_entry("__bridge_vector").payload, "vector @@SIZE@@");

    publish_bridge_tables({});
    EXPECT_EQ(bridge_published_name("__bridge_vector"), "");
    EXPECT_EQ(bridge_type_info("vector"), "");
}

} // namespace
} // namespace ZOQ::Compiler
