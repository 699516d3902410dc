/*
 * Tests pack embedding by writing packs behind a dummy program and reading them back with
 * find_pack, a small reader of its own that shares no code with the writer. The fixture gives each
 * test a fresh folder with a 1000-byte "game" file, so the expected offsets can be worked out by
 * hand. The tests cover an empty list, the exact layout, damaged trailers and the return to the
 * original size after a failure.
 */
#include "driver/phases/embedded_packs.h"

#include "driver/package/archive_entries.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <unistd.h>

using namespace ZOQ::Compiler;
namespace fs = std::filesystem;

namespace {

// The failure text of a step; empty when it succeeded.
std::string failure(const Result<void>& result) { return result ? "" : result.error(); }

// Reads width bytes with the lowest first, the reverse of how the trailer is written. The caller
// checks the bounds.
uint64_t le(const std::string& s, size_t offset, size_t width) {
    uint64_t v = 0;
    for (size_t i = 0; i < width; ++i) v |= uint64_t(uint8_t(s[offset + i])) << (8 * i);
    return v;
}

struct FoundPack {
    uint64_t offset, size;
};

// A reader that enforces every consistency rule of the trailer; nullopt when
// the file breaks one or has no such pack.
std::optional<FoundPack> find_pack(const std::string& file, const std::string& wanted) {
    uint64_t size = file.size();
    // The size test comes first, since size - 32 would wrap round on a shorter file.
    if (size < 32 || file.compare(size - 32, 8, "VIROVID1") != 0 || le(file, size - 24, 4) != 1) return std::nullopt;
    uint64_t count = le(file, size - 20, 4), table = le(file, size - 16, 8), table_size = le(file, size - 8, 8);
    // The table size is held against the room behind its offset before the two are added, so the
    // sum can't overflow. The table must also end before the footer.
    if (table > size || table_size > size - table || table + table_size > size - 32) return std::nullopt;
    uint64_t at = table, table_end = table + table_size;
    for (uint64_t i = 0; i < count; ++i) {
        if (table_end - at < 4) return std::nullopt;
        uint64_t n = le(file, at, 4);
        // After the 4-byte name length an entry still needs n bytes of name and 16 for offset and
        // size.
        if (table_end - at - 4 < n + 16) return std::nullopt;
        std::string name = file.substr(at + 4, n);
        FoundPack pack{le(file, at + 4 + n, 8), le(file, at + 12 + n, 8)};
        if (pack.offset > table || pack.size > table - pack.offset) return std::nullopt;
        // An empty wanted name takes the first pack.
        if (wanted.empty() || name == wanted) return pack;
        at += 4 + n + 16;
    }
    return std::nullopt;
}

struct PackFixture : ::testing::Test {
    fs::path root;
    void SetUp() override {
        root = fs::temp_directory_path() / ("zoq-packs-" + std::to_string(getpid()));
        fs::remove_all(root);
        fs::create_directories(root);
        write("game", std::string(1000, 'E'));
    }
    void TearDown() override { fs::remove_all(root); }
    fs::path write(const std::string& name, const std::string& content) {
        std::ofstream(root / name, std::ios::binary) << content;
        return root / name;
    }
    std::string read(const std::string& name) {
        std::string s;
        read_whole_file(root / name, s);
        return s;
    }
};

} // namespace

TEST_F(PackFixture, NoPacksLeavesTheExecutableAlone) {
    ASSERT_EQ(failure(append_embedded_packs(root / "game", {})), "");
    EXPECT_EQ(read("game"), std::string(1000, 'E'));
    // An empty list returns before the path is looked at, so even a missing program is no error.
    ASSERT_EQ(failure(append_embedded_packs(root / "absent", {})), ""); // not even opened
}

TEST_F(PackFixture, PacksAreLaidOutAndFoundByName) {
    // Larger than the 65536-byte copy buffer, so it takes more than one read. The changing bytes
    // would show a chunk that was lost or written twice.
    std::string big(70000, '\0');
    for (size_t i = 0; i < big.size(); ++i) big[i] = char(i * 7);
    std::vector<EmbeddedPack> packs = {
        {write("a.dat", "0123456789"), "sounds"}, {write("b.dat", big), "music"}, {write("c.dat", ""), "empty"}};
    ASSERT_EQ(failure(append_embedded_packs(root / "game", packs)), "");
    std::string file = read("game");
    uint64_t table = 1000 + 10 + 70000;
    EXPECT_EQ(le(file, file.size() - 16, 8), table);
    // Each entry takes 4 + 8 + 8 = 20 bytes besides its name, and the names have 6, 5 and 5
    // letters, so the table is 76 bytes long.
    EXPECT_EQ(le(file, file.size() - 8, 8), 3 * 20 + 6 + 5 + 5);
    EXPECT_EQ(file.size(), table + 3 * 20 + 16 + 32);
    auto sounds = find_pack(file, "sounds"), music = find_pack(file, "music"), empty = find_pack(file, "empty");
    ASSERT_TRUE(sounds && music && empty);
    EXPECT_EQ(file.substr(sounds->offset, sounds->size), "0123456789");
    EXPECT_EQ(music->offset, 1010u);
    EXPECT_EQ(file.substr(music->offset, music->size), big);
    // The empty pack is last, so its offset is where the table starts. The reader has to accept
    // that.
    EXPECT_EQ(empty->offset, table);
    EXPECT_EQ(empty->size, 0u);
    EXPECT_EQ(find_pack(file, "")->offset, 1000u);
    EXPECT_FALSE(find_pack(file, "other"));
}

TEST_F(PackFixture, CorruptTrailersAreRejected) {
    ASSERT_EQ(failure(append_embedded_packs(root / "game", {{write("a.dat", "abc"), "a"}})), "");
    const std::string good = read("game");
    ASSERT_TRUE(find_pack(good, "a"));
    // Overwrites a footer field, given by its distance from the end of the file: 32 is the marker,
    // 24 the number that must be 1, 16 the table offset and 8 the table size.
    auto patched = [&](size_t from_end, uint64_t value, size_t width) {
        std::string f = good;
        for (size_t i = 0; i < width; ++i) f[f.size() - from_end + i] = char(value >> (8 * i));
        return f;
    };
    // The only entry has a one-letter name and takes 4 + 1 + 16 = 21 bytes right before the
    // footer. Its offset field starts at entry + 5 and its size field at entry + 13.
    size_t entry = good.size() - 32 - 21;
    std::string long_name = good, far_pack = good, big_pack = good;
    // A name of 200 bytes would need 216 bytes after the length, but the table has only 17 left.
    long_name[entry] = char(200);
    // Setting the third byte to 0x10 adds 1048576 to the field, far beyond the table at 1003.
    far_pack[entry + 5 + 2] = char(0x10);  // offset past the table
    big_pack[entry + 13 + 2] = char(0x10); // size past the table
    for (const std::string& bad : {patched(32, 'X', 1), patched(24, 2, 4), patched(16, good.size(), 8),
                                   patched(8, 1000, 8), long_name, far_pack, big_pack, good.substr(0, 31)})
        EXPECT_FALSE(find_pack(bad, "a"));
}

TEST_F(PackFixture, FailuresCutTheExecutableBack) {
    // The first pack has already been appended when the second turns out to be missing, so its 3
    // bytes must go again.
    EXPECT_EQ(failure(append_embedded_packs(root / "game", {{write("a.dat", "abc"), "a"}, {root / "missing", "m"}})),
              "unable to open embedded pack " + (root / "missing").string() + ": No such file or directory");
    EXPECT_EQ(read("game"), std::string(1000, 'E'));

    // The empty name is noticed only while the table is written, after the pack's data, so this
    // checks the cut at a later stage.
    EXPECT_EQ(failure(append_embedded_packs(root / "game", {{write("a.dat", "abc"), ""}})),
              "invalid embedded pack name");
    EXPECT_EQ(read("game"), std::string(1000, 'E'));

    EXPECT_EQ(failure(append_embedded_packs(root / "absent", {{root / "a.dat", "a"}})),
              "unable to open the program for pack embedding: " + (root / "absent").string() +
                  ": No such file or directory");
    // A failed attempt must not leave a new file behind.
    EXPECT_FALSE(fs::exists(root / "absent"));
}
