#include "registry/module_map_scope.h"
#include "registry/object_type_table.h"

#include <gtest/gtest.h>

#include <thread>

namespace ZOQ::Compiler {
namespace {

const ApiObjectType* find_type(const std::vector<ApiObjectType>& table, std::string_view name) {
    for (const ApiObjectType& type : table)
        if (type.name == name) return &type;
    return nullptr;
}

TEST(ObjectTypeView, WithoutAModuleMapEveryThreadSeesTheProcessTable) {
    TableView<ApiObjectType> here = object_type_table();
    const std::vector<ApiObjectType>* there = nullptr;
    std::thread([&] { there = object_type_table().get(); }).join();
    EXPECT_EQ(here.get(), &static_object_type_table());
    EXPECT_EQ(there, here.get());
    EXPECT_NE(find_type(*here, "spec::path"), nullptr);
}

TEST(ObjectTypeView, MappedModuleTypesCarryTheirNamespace) {
    ModuleMapScope map({{"sound", "audio"}});
    TableView<ApiObjectType> view = object_type_table();
    ASSERT_NE(view.get(), &static_object_type_table());
    ASSERT_EQ(view->size(), static_object_type_table().size());
    EXPECT_EQ(find_type(*view, "sound"), nullptr);
    const ApiObjectType* sound = find_type(*view, "audio::sound");
    ASSERT_NE(sound, nullptr);
    EXPECT_EQ(sound->bases, std::vector<std::string>{"audio::mixer"});
    EXPECT_EQ(sound->methods.size(), find_type(static_object_type_table(), "sound")->methods.size());

    // Method names and native names stay; types and defaults that name a
    // mapped type are qualified, quoted text is not.
    const ApiObjectType* reverb = find_type(*view, "audio::reverb3d");
    ASSERT_NE(reverb, nullptr);
    const ApiFunction& constructor = reverb->methods.front();
    EXPECT_EQ(constructor.name, "reverb3d");
    EXPECT_EQ(constructor.native_name, "zoq_bind_1902");
    EXPECT_EQ(constructor.parameters[1].type, "audio::mixer@+");
    EXPECT_EQ(constructor.parameters[1].default_value, "audio::mixer()");
    const ApiObjectType* engine = find_type(*view, "audio::audio_engine");
    ASSERT_NE(engine, nullptr);
    const ApiFunction& play = engine->methods.back();
    EXPECT_EQ(play.name, "play");
    EXPECT_EQ(play.return_type, "audio::sound@");
    EXPECT_EQ(play.parameters[0].type, "const string&in");
    const ApiObjectType* tts = find_type(*view, "tts_voice");
    ASSERT_NE(tts, nullptr);
    EXPECT_EQ(tts->methods.front().parameters[0].default_value, "\"\"");
    EXPECT_EQ(tts->methods[6].return_type, "audio::sound@"); // speak_to_sound
    EXPECT_NE(find_type(*view, "spec::path"), nullptr);
}

TEST(ObjectTypeView, CopyIsRemadeOnlyWhenTheMapChanges) {
    const std::vector<ApiObjectType>* first = nullptr;
    {
        ModuleMapScope map({{"sound", "audio"}});
        first = object_type_table().get();
        EXPECT_EQ(object_type_table().get(), first);
    }
    EXPECT_EQ(object_type_table().get(), &static_object_type_table());
    {
        // Clearing the map left the copy in the thread's cache.
        ModuleMapScope map({{"sound", "audio"}});
        EXPECT_EQ(object_type_table().get(), first);
    }
    {
        ModuleMapScope map({{"sound", "fx"}});
        TableView<ApiObjectType> other = object_type_table();
        EXPECT_NE(find_type(*other, "fx::sound"), nullptr);
        EXPECT_EQ(find_type(*other, "audio::sound"), nullptr);
    }
}

TEST(ObjectTypeView, EachThreadHasItsOwnCopy) {
    ModuleMapScope map({{"sound", "audio"}});
    TableView<ApiObjectType> mine = object_type_table();
    const std::vector<ApiObjectType>* unmapped = nullptr;
    TableView<ApiObjectType> theirs;
    std::thread([&] {
        unmapped = object_type_table().get();
        ModuleMapScope other({{"sound", "audio"}});
        theirs = object_type_table();
    }).join();
    EXPECT_EQ(unmapped, &static_object_type_table());
    EXPECT_NE(theirs.get(), mine.get());
    EXPECT_NE(find_type(*theirs, "audio::sound"), nullptr);
}

} // namespace
} // namespace ZOQ::Compiler
