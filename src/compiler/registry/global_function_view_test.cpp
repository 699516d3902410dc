#include "registry/global_function_table.h"

#include "registry/module_map_scope.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace ZOQ::Compiler;

namespace {

const ApiFunction& row_named(const std::vector<ApiFunction>& table, const std::string& name) {
    auto row = std::find_if(table.begin(), table.end(), [&](const ApiFunction& r) { return r.name == name; });
    EXPECT_NE(row, table.end()) << name;
    return row == table.end() ? table.front() : *row;
}

} // namespace

TEST(GlobalFunctionView, EmptyModuleMapGivesTheProcessTable) {
    TableView<ApiFunction> view = qualified_global_function_table();
    EXPECT_EQ(view.get(), &global_function_table());
    EXPECT_EQ(view->front().name, "get_cin");
}

TEST(GlobalFunctionView, MappedModuleIsQualifiedInACopy) {
    ModuleMapScope map({{"sound", "audio"}});
    TableView<ApiFunction> view = qualified_global_function_table();
    const std::vector<ApiFunction>& table = global_function_table();
    ASSERT_NE(view.get(), &table);
    ASSERT_EQ(view->size(), table.size());

    const ApiFunction& play = row_named(*view, "audio::sound_play");
    EXPECT_EQ(play.native_name, "zoq_sound_play_full");
    EXPECT_EQ(play.parameters[5].type, "audio::mixer@");
    EXPECT_EQ(play.parameters[6].default_value, "audio::sound_default_pack");
    EXPECT_EQ(play.parameters[1].type, "const vector& in");
    const ApiFunction& engine = row_named(*view, "audio::get_sound_default_engine");
    EXPECT_EQ(engine.return_type, "audio::audio_engine@");
    EXPECT_EQ(engine.kind, 1);

    for (size_t i = 0; i < table.size(); ++i) {
        EXPECT_EQ((*view)[i].native_name, table[i].native_name);
        EXPECT_EQ((*view)[i].kind, table[i].kind);
        EXPECT_EQ((*view)[i].variadic, table[i].variadic);
    }
    EXPECT_EQ((*view)[0].name, "get_cin");
    EXPECT_EQ((*view)[41].name, "spec::parse_ip_address");
    EXPECT_EQ(row_named(table, "sound_play").name, "sound_play");
}

TEST(GlobalFunctionView, CopyFollowsTheModuleMap) {
    ModuleMapScope map({{"sound", "audio"}});
    TableView<ApiFunction> first = qualified_global_function_table();
    EXPECT_EQ(qualified_global_function_table().get(), first.get());

    compiler_options().module_namespaces = {{"sound", "fx"}};
    TableView<ApiFunction> second = qualified_global_function_table();
    EXPECT_NE(second.get(), first.get());
    row_named(*second, "fx::sound_play");
    row_named(*first, "audio::sound_play");

    compiler_options().module_namespaces.clear();
    EXPECT_EQ(qualified_global_function_table().get(), &global_function_table());
    compiler_options().module_namespaces = {{"sound", "fx"}};
    EXPECT_EQ(qualified_global_function_table().get(), second.get());
}
