/*
 * Checks the built-in SDK texts, the cache folder made from them and the collection of identifiers
 * from SDK code. The folder tests work in scratch directories and call materialize_sdk repeatedly,
 * changing files in between, to see when a folder is reused, written again or given another name.
 * The identifier tests feed single lines to the collectors and compare the resulting sets.
 */
#include "native/sdk_materialization.h"

#include "native/content_hash.h"
#include "registry/sdk_identifiers.h"
#include "registry/sdk_texts.h"
#include "support/scratch_directory.h"

#include <fstream>
#include <functional>
#include <gtest/gtest.h>

namespace ZOQ::Compiler {
namespace {

namespace fs = std::filesystem;

TEST(SdkTexts, AreTheFortySevenTextsWithCrLfLines) {
    ASSERT_EQ(sdk_texts().size(), 47u);
    EXPECT_EQ(sdk_texts().front().path, "api/zoq.hpp");
    EXPECT_EQ(sdk_texts().back().path, "native/crypto/monocypher.h");
    std::string all;
    for (const SdkText& text : sdk_texts()) {
        EXPECT_TRUE(text.bytes.ends_with("\r\n")) << text.path;
        // The check above sees only the last line's end; this loop visits every line feed and
        // wants a carriage return before it.
        for (size_t i = text.bytes.find('\n'); i != std::string_view::npos; i = text.bytes.find('\n', i + 1))
            EXPECT_EQ(text.bytes[i - 1], '\r') << text.path;
        // Rebuilds the fingerprint's input in one string, with the 0xFF byte after the last text
        // too, so hashing in pieces and hashing at once must agree.
        all += std::string(text.bytes) + '\xff';
    }
    EXPECT_EQ(sdk_fingerprint(), content_hash(all));
    EXPECT_TRUE(is_sdk_header_name("zoq.hpp"));
    EXPECT_TRUE(is_sdk_header_name("zoq_bindings.generated.hpp"));
    // This header is generated for each folder and is not among the texts. The next name does
    // exist there, but below "native/" and not "api/".
    EXPECT_FALSE(is_sdk_header_name("zoq_plugins.hpp"));
    EXPECT_FALSE(is_sdk_header_name("monocypher.h"));
}

TEST(SdkMaterialization, WritesTheFolderOnceAndRepairsIncompleteOnes) {
    ScratchDirectory cache;
    const Result<fs::path> sdk = materialize_sdk(cache.path(), "", {});
    ASSERT_TRUE(sdk) << sdk.error();
    EXPECT_EQ(*sdk, cache / ("sdk-" + sdk_fingerprint()));
    EXPECT_EQ(read_file(*sdk / "api/zoq_plugins.hpp"), "#pragma once\n");
    EXPECT_EQ(read_file(*sdk / ".complete"), "complete\n");
    // Index 45 is the last but one of the 47 texts; the header checked in the first test follows
    // it.
    EXPECT_EQ(read_file(*sdk / "native/crypto/monocypher.c"), std::string(sdk_texts()[45].bytes));

    // Without the mark the folder counts as unfinished, although its files are all there, and is
    // written over in place.
    fs::remove(*sdk / ".complete");
    EXPECT_TRUE(materialize_sdk(cache.path(), "", {}));
    EXPECT_EQ(read_file(*sdk / "api/zoq.hpp"), std::string(sdk_texts()[0].bytes));

    // A directory is not a regular file, so the folder counts as incomplete. Everything else is
    // written again, and only the last step fails, because a directory cannot be opened for
    // writing.
    fs::remove(*sdk / ".complete");
    fs::create_directory(*sdk / ".complete");
    const Result<fs::path> blocked = materialize_sdk(cache.path(), "", {});
    ASSERT_FALSE(blocked);
    EXPECT_EQ(blocked.error(), "unable to create internal SDK file: " + (*sdk / ".complete").string());
}

// A folder is checked against its manifest once per process: a changed text
// is written again, and what was built from it is removed.
TEST(SdkMaterialization, WritesADamagedFolderAgain) {
    // One way to spoil a finished folder; note is the text expected in brackets in the message on
    // standard error.
    struct Damage {
        const char* name;
        std::function<void(const fs::path&)> apply;
        std::string note;
    };
    // Binding the temporary string to a const reference keeps it alive to the end of the test,
    // which the lambda that captures it relies on.
    const std::string& original = std::string(sdk_texts()[0].bytes);
    const std::vector<Damage> damages = {
        {"appended line", [](const fs::path& sdk) { std::ofstream(sdk / "api/zoq.hpp", std::ios::app) << "int x;\n"; },
         "api/zoq.hpp changed"},
        {"same size, new time",
         [&](const fs::path& sdk) { write_file(sdk / "api/zoq.hpp", std::string(original.size(), ' ')); },
         "api/zoq.hpp changed"},
        {"missing manifest", [](const fs::path& sdk) { fs::remove(sdk / ".manifest"); }, "its manifest is missing"},
    };
    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.name);
        ScratchDirectory cache;
        const Result<fs::path> sdk = materialize_sdk(cache.path(), "", {});
        ASSERT_TRUE(sdk) << sdk.error();
        // This file is not in the manifest, and writing the texts again would leave it alone. Its
        // absence at the end shows that the whole old folder was removed.
        write_file(*sdk / "api/built.pch", "built from the texts");
        damage.apply(*sdk);
        // The capture spans both calls below. Since exactly one line is expected, the second call
        // must be silent.
        testing::internal::CaptureStderr();
        ASSERT_TRUE(materialize_sdk(cache.path(), "", {}));
        ASSERT_TRUE(materialize_sdk(cache.path(), "", {})); // checked once: intact now
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "the SDK folder " + sdk->string() + " is damaged (" + damage.note + "); writing it again\n");
        EXPECT_EQ(read_file(*sdk / "api/zoq.hpp"), original);
        EXPECT_FALSE(fs::exists(*sdk / "api/built.pch"));
        for (const auto& entry : fs::directory_iterator(cache.path())) // nothing set aside stays
            EXPECT_EQ(entry.path().filename().string().find(".damaged"), std::string::npos);
    }
}

TEST(SdkMaterialization, StagesPluginHeadersUnderTheirOwnKey) {
    ScratchDirectory cache, plugin;
    write_file(plugin / "x.h", "int x();\n");
    const std::string include_text = "#pragma once\n#include \"sub/dir/x.h\"\n";
    const std::vector<PluginApiHeader> headers = {{plugin / "x.h", "sub/dir/x.h"}};
    const Result<fs::path> sdk = materialize_sdk(cache.path(), include_text, headers);
    ASSERT_TRUE(sdk) << sdk.error();
    EXPECT_TRUE(sdk->filename().string().starts_with("sdk-" + sdk_fingerprint() + "-"));
    // "sdk-" has 4 characters, the fingerprint 16, the dash 1 and the plugin hash 16, which makes
    // 37.
    EXPECT_EQ(sdk->filename().string().size(), 4u + 16 + 1 + 16);
    EXPECT_EQ(read_file(*sdk / "api/sub/dir/x.h"), "int x();\n");
    EXPECT_EQ(read_file(*sdk / "api/zoq_plugins.hpp"), include_text);

    // Only the time changes, not the content, and that alone must lead to a new folder while the
    // old one stays.
    fs::last_write_time(plugin / "x.h", fs::last_write_time(plugin / "x.h") + std::chrono::seconds(5));
    const Result<fs::path> newer = materialize_sdk(cache.path(), include_text, headers);
    ASSERT_TRUE(newer);
    EXPECT_NE(*newer, *sdk);
    EXPECT_TRUE(fs::exists(*sdk));

    // The key can be formed although the header is missing. The SDK texts are then written, and
    // opening the header fails before the mark is made, so a third folder remains without one.
    const Result<fs::path> missing = materialize_sdk(cache.path(), include_text, {{plugin / "gone.h", "gone.h"}});
    ASSERT_FALSE(missing);
    EXPECT_TRUE(
        missing.error().starts_with("unable to stage plugin API header '" + (plugin / "gone.h").string() + "': "))
        << missing.error();
    // Only the two folders made before are complete.
    int complete = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(cache.path()))
        complete += fs::exists(entry.path() / ".complete");
    EXPECT_EQ(complete, 2);
}

TEST(SdkIdentifiers, CollectsWordsAndDeclaredNames) {
    std::unordered_set<std::string> words;
    // A word starts at a letter or underscore, so leading digits are dropped: "0x00000001u" gives
    // "x00000001u" and "9lives" gives "lives".
    collect_sdk_identifiers("  WINDOW_FLAG_FULLSCREEN = 0x00000001u, 9lives _x\r\n", words);
    EXPECT_EQ(words, (std::unordered_set<std::string>{"WINDOW_FLAG_FULLSCREEN", "x00000001u", "lives", "_x"}));

    struct Case {
        const char* line;
        const char* declared; // empty: the line contributes nothing
    };
    // Where a name is expected, it is the word before the first "(", "[" or "{". The class line
    // therefore yields its base and not "any", and "struct opaque", which has no bracket, yields
    // nothing. The indented line yields nothing in spite of its bracket.
    const Case cases[] = {
        {"inline uint crc32(const string& data) {\r", "crc32"},
        {"enum Operation {\r", "Operation"},
        {"class any : public zoq_managed_object {", "zoq_managed_object"},
        {"#define ZOQ_WINDOW_FLAG_TABLE(X)", "ZOQ_WINDOW_FLAG_TABLE"},
        {"#if defined(_WIN32)", "defined"},
        {"#include <cstdint>", ""},
        {"    X(WINDOW_FLAG_FULLSCREEN, 0x00000001u)", ""},
        {"int values [4];", "values"},
        {"struct opaque", ""},
    };
    for (const Case& c : cases) {
        std::unordered_set<std::string> declared;
        collect_api_header_identifiers(c.line, declared);
        // The size is checked besides the name, so a collector that also picked up "uint" or
        // "data" from the first line would fail.
        EXPECT_EQ(declared.size(), *c.declared ? 1u : 0u) << c.line;
        if (*c.declared) {
            EXPECT_TRUE(declared.contains(c.declared)) << c.line;
        }
    }
    EXPECT_TRUE(is_sdk_identifier("pragma"));
    EXPECT_FALSE(is_sdk_identifier("no_such_word_in_the_sdk"));
}

} // namespace
} // namespace ZOQ::Compiler
