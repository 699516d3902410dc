#include "registry/module_namespaces.h"

#include "registry/module_map_scope.h"

#include <gtest/gtest.h>

namespace ZOQ::Compiler {
namespace {

TEST(ModuleNameTable, HoldsTheSoundModuleNames) {
    EXPECT_EQ(api_module_names().size(), 175u);
    EXPECT_EQ(find_api_module("sound_play"), "sound");
    EXPECT_EQ(find_api_module("AUDIO_ENCODER_DEFAULTS"), "sound");
    EXPECT_EQ(find_api_module("sound_default_engine"), "sound"); // the property of its accessors
    EXPECT_EQ(find_api_module("vector"), std::nullopt);
    EXPECT_EQ(find_api_module("Sound_play"), std::nullopt);
}

TEST(QualifyApiName, UsesTheThreadsModuleMap) {
    {
        ModuleMapScope map({{"sound", "audio"}});
        EXPECT_EQ(qualify_api_name("sound_play"), "audio::sound_play");
        EXPECT_EQ(qualify_api_name("sound_default_engine"), "audio::sound_default_engine");
        EXPECT_EQ(qualify_api_name("vector"), "vector");
        EXPECT_EQ(unqualify_api_name("audio::sound_play"), "sound_play");
        for (const char* kept : {"audio::vector", "other::sound_play", "sound_play", "audio::"})
            EXPECT_EQ(unqualify_api_name(kept), kept);
    }
    {
        ModuleMapScope map({{"sound", ""}});
        EXPECT_EQ(qualify_api_name("sound_play"), "sound_play");
    }
    {
        ModuleMapScope map({{"sound", "audio::fx"}});
        EXPECT_EQ(unqualify_api_name("audio::fx::sound_play"), "sound_play");
    }
    EXPECT_EQ(qualify_api_name("sound_play"), "sound_play");
}

TEST(QualifyIdentifiers, QualifiesIdentifierRunsOnly) {
    ModuleMapScope map({{"sound", "audio"}});
    struct Case {
        const char* text;
        const char* qualified;
    } cases[] = {
        {"const sound&in", "const audio::sound&in"},
        {"audio_engine@", "audio::audio_engine@"},
        {"array<sound@>[]", "array<audio::sound@>[]"},
        {"\"sound\"", "\"sound\""},
        {"'sound\\'sound' sound", "'sound\\'sound' audio::sound"},
        {"\"sound", "\"sound"},
        {"x?sound:y", "x?sound:y"},
        {"audio::sound", "audio::sound"},
        {"mixer(sound_default_engine)", "audio::mixer(audio::sound_default_engine)"},
        {"0xffff", "0xffff"},
        {"1.0f", "1.0f"},
        {"2e10+mixer", "2e10+audio::mixer"},
        {"1mixer", "1mixer"},
        {"mixer1", "mixer1"},
    };
    for (const Case& c : cases) EXPECT_EQ(qualify_identifiers(c.text), c.qualified) << c.text;
}

TEST(ModuleNamespacesSignature, EncodesLengthsAndTexts) {
    EXPECT_EQ(module_namespaces_signature(), "");
    {
        ModuleMapScope map({{"sound", "audio"}});
        EXPECT_EQ(module_namespaces_signature(), "5:sound5:audio");
    }
    ModuleMapScope map({{"sound", "audio"}, {"a", "x::y"}, {"b", ""}});
    EXPECT_EQ(module_namespaces_signature(), "1:a4:x::y1:b0:5:sound5:audio");
}

TEST(MangleNamespace, PrefixesComponentsThatAreModuleNamespacesOrLibraryNames) {
    ModuleMapScope map({{"sound", "audio::fx"}, {"other", ""}});
    struct Case {
        const char* path;
        const char* mangled;
    } cases[] = {
        {"audio", "__zoq_namespace_audio"},
        {"audio::fx", "__zoq_namespace_audio::fx"},
        {"game::audio", "game::__zoq_namespace_audio"},
        {"fx", "fx"},
        {"audio::", "__zoq_namespace_audio::"},
        {"", ""},
        // C library names too: C++ declares them at the global scope.
        {"time::fx", "__zoq_namespace_time::fx"},
        {"game::read", "game::__zoq_namespace_read"},
    };
    for (const Case& c : cases) EXPECT_EQ(mangle_namespace(c.path), c.mangled) << c.path;
}

TEST(EmitNamespaceUsings, WritesOneSortedBlockPerNamespace) {
    EXPECT_EQ(emit_namespace_usings(), "");
    ModuleMapScope map({{"sound", "audio"}});
    std::string text = emit_namespace_usings();
    EXPECT_TRUE(text.starts_with("namespace __zoq_namespace_audio {\nusing ::AUDIO_ENCODER_DEFAULTS;\n")) << text;
    EXPECT_TRUE(text.ends_with(";\n}\n"));
    for (const char* line : {"using ::audio_engine_processing_callback;\n", "using ::audio_error_state;\n",
                             "using ::AUDIO_ERROR_STATE_LOOP;\n", "using ::reverb3d_prepan;\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line;
    EXPECT_EQ(text.find("\nnamespace "), std::string::npos);
    EXPECT_EQ(text.find("using ::COMPRESSION_METHOD_ZLIB;"), std::string::npos);
}

} // namespace
} // namespace ZOQ::Compiler
