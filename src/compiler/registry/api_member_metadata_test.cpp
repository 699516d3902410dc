#include "registry/api_member_metadata.h"

#include "registry/module_map_scope.h"

#include <gtest/gtest.h>

namespace ZOQ::Compiler {
namespace {

TEST(ApiConversionRows, ListTheCastsBetweenReferenceTypes) {
    auto rows = api_conversion_rows();
    ASSERT_EQ(rows.size(), 139u);
    EXPECT_EQ(rows.front().type, "asset_decryptor");
    EXPECT_EQ(rows.front().declaration, "datastream@ opImplCast()");
    EXPECT_EQ(rows.back().type, "var");
    EXPECT_EQ(rows.back().declaration, "json_object@ opImplCast() const");
    int from_audio_node = 0, from_datastream = 0;
    for (const ApiConversionRow& row : rows) {
        from_audio_node += row.type == "audio_node";
        from_datastream += row.type == "datastream";
    }
    EXPECT_EQ(from_audio_node, 23);
    EXPECT_EQ(from_datastream, 24);
}

TEST(ApiGlobalPropertyRows, HoldDeclarationsThenAccessors) {
    auto rows = api_global_property_rows();
    ASSERT_EQ(rows.size(), 176u);
    EXPECT_EQ(rows[0].namespace_name, "spec");
    EXPECT_EQ(rows[0].text, "const string NEWLINE_DEFAULT");
    EXPECT_EQ(rows[4].namespace_name, "");
    EXPECT_EQ(rows[4].text, "const int FLOAT_RADIX");
    EXPECT_EQ(rows[7].text, "const float FLOAT_EPSILON");
    EXPECT_EQ(rows[29].text, "const int DOUBLE_GUARD_DIGITS");
    EXPECT_EQ(rows[31].text, "const float EPSILON");
    EXPECT_EQ(rows[43].text, "mixer@ sound_default_mixer");
    EXPECT_EQ(rows[43].access_mask, 0x8u);
    EXPECT_EQ(rows[54].text, "const string DATE_TIME_FORMAT_RFC822");
    EXPECT_EQ(rows[72].text, "const int HTTP_UNKNOWN_CONTENT_LENGTH");
    EXPECT_EQ(rows[90].text, "const timestamp SCRIPT_BUILD_TIME");
    EXPECT_EQ(rows[91].text, "get_cin");
    EXPECT_EQ(rows[91].access_mask, 0x8000u);
    EXPECT_EQ(rows[175].text, "get_window");
    EXPECT_EQ(rows[175].access_mask, 0x800u);
    for (size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i].is_accessor, i >= 91) << i;
}

TEST(ApiTypeHasConversion, FollowsCastMethods) {
    struct Case {
        const char* source;
        const char* target;
        bool source_is_const;
        bool target_accepts_const;
        bool converts;
    } cases[] = {
        {"no_such_type", "no_such_type", true, false, true},
        {"audio_node", "sound", false, false, true},
        {"sound", "audio_node", false, false, true},
        {"sound", "mixer", false, false, false},
        {"audio_node", "sound", true, true, false},
        {"physics_box_shape", "physics_collision_shape", false, false, true},
        {"physics_box_shape", "physics_collision_shape", true, true, true},
        {"physics_box_shape", "physics_collision_shape", true, false, false},
        {"var", "json_array", true, false, true},
        {"spec::datastream", "file", false, false, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(api_type_has_conversion(c.source, c.target, c.source_is_const, c.target_accepts_const), c.converts)
            << c.source << " -> " << c.target << " " << c.source_is_const << c.target_accepts_const;
    ModuleMapScope map({{"sound", "audio"}});
    EXPECT_TRUE(api_type_has_conversion("audio::audio_node", "audio::sound", false, false));
}

TEST(IsApiGlobalVirtualProperty, MatchesAccessorRowsOnly) {
    for (const char* name : {"window", "MOUSE_AVAILABLE", "mouse_grab", "cin", "sound_default_engine"})
        EXPECT_TRUE(is_api_global_virtual_property(name)) << name;
    for (const char* name : {"get_window", "FLOAT_MAX", "NEWLINE_CR", "audio::sound_default_engine"})
        EXPECT_FALSE(is_api_global_virtual_property(name)) << name;
    ModuleMapScope map({{"sound", "audio"}});
    EXPECT_TRUE(is_api_global_virtual_property("audio::sound_default_engine"));
    EXPECT_FALSE(is_api_global_virtual_property("sound_default_engine"));
    EXPECT_TRUE(is_api_global_virtual_property("window"));
}

TEST(DeriveApiMembers, DeclaresEveryMemberInTheApiNotation) {
    std::vector<ApiObjectType> types = {
        {"widget",
         {},
         {{"id", "const uint64"}},
         {{"widget",
           "n1",
           "void",
           {{"const string&in", "title", false, "", 0}, {"uint", "flags", true, "0", 0}},
           0,
           0,
           false},
          {"~widget", "n2", "void", {}, 0, 0, false},
          {"get_title", "n3", "string", {}, 1, 0, false},
          {"opCast", "n4", "vector@", {}, 0, 0, false}},
         true,
         false,
         false,
         true},
        {"spec::point",
         {},
         {{"x", "float"}},
         {{"point", "n5", "void", {{"float", "", false, "", 0}}, 0, 0, false}},
         false,
         false,
         true,
         false},
        {"vector", {}, {}, {{"vector", "n6", "void", {}, 0, 0, false}}, false, false, false, false},
    };
    ApiMembers members = derive_api_members(types);
    ASSERT_EQ(members.object_members.size(), 4u);
    EXPECT_EQ(members.object_members[0].kind, "factory");
    EXPECT_EQ(members.object_members[0].declaration, "widget@ f(const string&in title, uint flags = 0)");
    EXPECT_EQ(members.object_members[1].declaration, "string get_title() property");
    EXPECT_EQ(members.object_members[2].declaration, "vector@ opCast()");
    EXPECT_EQ(members.object_members[3].kind, "property");
    EXPECT_EQ(members.object_members[3].declaration, "const uint64 id");
    ASSERT_EQ(members.value_members.size(), 3u) << "vector is a value type by the type-kind table";
    EXPECT_EQ(members.value_members[0].type, "point");
    EXPECT_EQ(members.value_members[0].kind, "construct");
    EXPECT_EQ(members.value_members[0].declaration, "void f(float)");
    EXPECT_EQ(members.value_members[1].declaration, "float x");
    EXPECT_EQ(members.value_members[2].type, "vector");
}

TEST(ApiMemberLookups, AnswerFromTheObjectTypeTable) {
    EXPECT_TRUE(api_object_type_has_member("game_window", "title"));
    EXPECT_TRUE(api_object_type_has_member("game_window", "get_title"));
    EXPECT_TRUE(api_object_type_has_member("spec::game_window", "show"));
    EXPECT_FALSE(api_object_type_has_member("game_window", "f"));
    EXPECT_TRUE(is_api_virtual_property("game_window", "title"));
    EXPECT_FALSE(is_api_virtual_property("game_window", "show"));
    EXPECT_TRUE(api_value_type_has_member("vector", "x"));
    EXPECT_TRUE(is_api_value_type("vector"));
    EXPECT_FALSE(is_api_value_type("game_window"));
    EXPECT_FALSE(api_value_type_has_member("game_window", "title"));
}

TEST(AppendDeclarationTypeUses, GivesColumnsOfEachTypeText) {
    std::vector<DeclarationTypeUse> uses;
    append_declaration_type_uses(uses, "bool set_title(const string&in title)");
    append_declaration_type_uses(uses, "int f(int a, int b, float c, vector d)");
    append_declaration_type_uses(uses, "const uint64 id");
    struct Expected {
        const char* type;
        int64_t column;
    } expected[] = {{"bool", 1}, {"const string&in", 16}, {"int", 1},     {"int", 7},
                    {"int", 14}, {"float", 21},           {"vector", 30}, {"const uint64", 1}};
    ASSERT_EQ(uses.size(), std::size(expected));
    for (size_t i = 0; i < uses.size(); ++i) {
        EXPECT_EQ(uses[i].type_text, expected[i].type) << i;
        EXPECT_EQ(uses[i].column, expected[i].column) << i;
    }
    EXPECT_EQ(uses[0].declaration, "bool set_title(const string&in title)");
}

} // namespace
} // namespace ZOQ::Compiler
