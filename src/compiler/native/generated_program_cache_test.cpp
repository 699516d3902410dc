/*
 * Checks that programs and link records come back from the cache as they were stored and that
 * unusable entries are refused without touching the caller's object. Two tests store into a
 * scratch directory, load the entry back, then overwrite it with wrong bytes and load it again.
 * The third compares keys.
 */
#include "native/generated_program_cache.h"

#include "native/cache_store.h"
#include "support/scratch_directory.h"
#include "support/test_files.h"

#include <gtest/gtest.h>

namespace ZOQ::Compiler {
namespace {

// The main text stays empty, and the units hold an empty text and one with a null byte inside,
// where the length 3 keeps the part behind that byte. Storing must preserve all of these.
Linker::GeneratedProgram program_with_units() {
    Linker::GeneratedProgram program;
    program.header_text = "// header\n";
    program.units = {"int a;\n", "", std::string("b\0c", 3)};
    program.scripting_api_header = "// api\n";
    program.scripting_api_units = {"int api;\n"};
    return program;
}

TEST(GeneratedProgramCache, KeepsEveryTextAndRefusesDamagedEntries) {
    ScratchDirectory scratch;
    const std::filesystem::path entry = generated_program_entry(scratch.path(), generation_key({"key"}));
    const Linker::GeneratedProgram kept = program_with_units();
    store_generated_program(entry, kept);
    Linker::GeneratedProgram loaded;
    // The old text must give way even to an empty stored one, which a loader that skips empty
    // pieces would miss.
    loaded.main_text = "stale";
    ASSERT_TRUE(load_generated_program(entry, loaded));
    EXPECT_EQ(loaded.main_text, "");
    EXPECT_EQ(loaded.header_text, kept.header_text);
    EXPECT_EQ(loaded.units, kept.units);
    EXPECT_EQ(loaded.scripting_api_header, kept.scripting_api_header);
    EXPECT_EQ(loaded.scripting_api_units, kept.scripting_api_units);

    // Well framed, yet not an entry of this kind or with more units than texts.
    const std::vector<std::vector<std::string_view>> wrong = {
        {"another format", "", "", "", "0"},
        {"zoq generated program 1", "", "", "", "2", "unit"},
        {"zoq generated program 1", "", "", "", "x"},
        {"zoq generated program 1", "", "", ""},
    };
    // The framing is correct in each of these, so the refusal comes from the loader's own checks:
    // the format, a count of 2 with one unit behind it, a count that is no number, and four pieces
    // where five are needed.
    for (const std::vector<std::string_view>& pieces : wrong) {
        write_file(entry, framed_entry(pieces));
        Linker::GeneratedProgram untouched;
        untouched.main_text = "kept";
        EXPECT_FALSE(load_generated_program(entry, untouched));
        EXPECT_EQ(untouched.main_text, "kept");
    }
    EXPECT_FALSE(load_generated_program(scratch / "missing.txt", loaded));
}

TEST(GeneratedProgramCache, KeepsTheLinkRecordAndRefusesDamagedOnes) {
    ScratchDirectory scratch;
    const std::filesystem::path entry =
        linked_program_entry(generated_program_entry(scratch.path(), generation_key({"key"})));
    EXPECT_EQ(entry.extension(), ".link");
    const Linker::LinkedProgramRecord kept{"configuration", {"unit0", "unit1"}, "link"};
    store_linked_program(entry, kept);
    Linker::LinkedProgramRecord loaded;
    ASSERT_TRUE(load_linked_program(entry, loaded));
    EXPECT_EQ(loaded.configuration, kept.configuration);
    EXPECT_EQ(loaded.object_keys, kept.object_keys);
    EXPECT_EQ(loaded.link_key, kept.link_key);

    // Damaged, of another kind, without a configuration or cut short.
    std::string flipped = read_file(entry);
    // One changed bit in the middle leaves the length as it was, so the content has to be checked
    // to notice it.
    flipped[flipped.size() / 2] ^= 0x20;
    const std::vector<std::string> wrong = {flipped, framed_entry({"another format", "configuration", "link"}),
                                            framed_entry({"zoq program link 1", "", "link"}),
                                            framed_entry({"zoq program link 1", "configuration"})};
    for (const std::string& bytes : wrong) {
        write_file(entry, bytes);
        Linker::LinkedProgramRecord untouched{"kept", {}, ""};
        EXPECT_FALSE(load_linked_program(entry, untouched));
        EXPECT_EQ(untouched.configuration, "kept");
    }

    // A build without a record removes the one before.
    store_linked_program(entry, {});
    EXPECT_FALSE(std::filesystem::exists(entry));
}

TEST(GeneratedProgramCache, KeysTellPieceBoundariesApart) {
    EXPECT_EQ(generation_key({"ab", "c"}), generation_key({"ab", "c"}));
    // Both lists join to the same abc, so unequal keys show that the place where a piece ends
    // counts.
    EXPECT_NE(generation_key({"ab", "c"}), generation_key({"a", "bc"}));
    EXPECT_EQ(generation_key({"x"}).size(), 64u);
}

} // namespace
} // namespace ZOQ::Compiler
