/*
 * Checks the ZIP writer at byte level through write_zip, and with the external unzip and zipalign
 * tools on a whole sample package. The byte checks read header fields at their fixed positions in
 * the local records and the end record, so they depend on the 30-byte local header and on names
 * being followed directly by the padding.
 */
#include "android_package/android_package_test_support.h"

#include "support/scratch_directory.h"

#include <gtest/gtest.h>

namespace ZOQ::Compiler::Android {

namespace {

// Reads the little-endian extra field length of the local header that starts at `record_at`.
size_t padding_of(const ZipSections& sections, size_t record_at) {
    return static_cast<unsigned char>(sections.local_records[record_at + 28]) |
           static_cast<unsigned char>(sections.local_records[record_at + 29]) << 8;
}

} // namespace

// With no entry before it, a 14-byte name puts the data at 44, already a multiple of 4, while a
// 13-byte name puts it at 43 and needs one byte. The deflated case asks for 16384 and must still
// get no padding.
TEST(ZipArchive, AlignsStoredDataAndNeverPadsDeflatedEntries) {
    struct Case {
        size_t leading_bytes; // size of a stored entry written before, 0 for none
        size_t name_length;
        bool stored;
        uint64_t alignment;
        size_t padding;
    };
    // A lead entry with an 8-byte name and n bytes of data ends at 38 + n.
    for (const Case& c : std::vector<Case>{{0, 14, true, 4, 0},
                                           {0, 13, true, 4, 1},
                                           {1000 - 38, 30, true, 16384, 15324},
                                           {0, 13, false, 16384, 0},
                                           {0, 13, true, 1, 0}}) {
        std::vector<ZipEntry> entries;
        if (c.leading_bytes) entries.push_back({"lead.bin", std::string(c.leading_bytes, 'x'), true, 1});
        entries.push_back({std::string(c.name_length, 'n'), "payload", c.stored, c.alignment});
        Result<ZipSections> sections = write_zip(entries);
        ASSERT_TRUE(sections) << sections.error();
        // The lead entry has alignment 1 and so no padding of its own, which makes its end
        // predictable: 38 + 962 = 1000.
        size_t at = c.leading_bytes ? 38 + c.leading_bytes : 0;
        EXPECT_EQ(padding_of(*sections, at), c.padding) << c.name_length << " " << c.alignment;
        if (c.stored) {
            EXPECT_EQ((at + 30 + c.name_length + c.padding) % c.alignment, 0u);
        }
    }
}

TEST(ZipArchive, EmptyListAndEmptyDeflatedEntry) {
    Result<ZipSections> empty = write_zip({});
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->local_records.empty());
    // Without entries, the counts, directory size, offset and comment length are all zero, leaving
    // the signature and 18 zero bytes.
    EXPECT_EQ(empty->end_record, std::string("PK\x05\x06", 4) + std::string(18, '\0'));

    Result<ZipSections> one = write_zip({{"empty.txt", ""}});
    ASSERT_TRUE(one);
    EXPECT_EQ(u32_at(one->local_records, 14), 0u); // CRC-32
    EXPECT_EQ(u32_at(one->local_records, 18), 2u); // compressed: one empty final block
    // The name has 9 bytes, so the compressed data begins at 39.
    EXPECT_EQ(one->local_records.substr(30 + 9), std::string("\x03\x00", 2));
    // The field at 16 is the directory offset, which equals the length of everything before the
    // directory.
    EXPECT_EQ(u32_at(one->end_record, 16), one->local_records.size());
}

TEST(ZipArchive, RefusesWhatTheFormatCannotHold) {
    Result<ZipSections> zero = write_zip({{"a", "x", true, 0}});
    ASSERT_FALSE(zero);
    EXPECT_EQ(zero.error(), "the zip entry a has an alignment of 0");

    // One entry more than the 16-bit count can hold.
    std::vector<ZipEntry> many(65536, ZipEntry{"e", "", true, 1});
    Result<ZipSections> too_many = write_zip(many);
    ASSERT_FALSE(too_many);
    EXPECT_EQ(too_many.error(), "the archive exceeds the zip limit of 65535 entries");

    // The data would start at 31, so a boundary of 1048576 needs 1048545 bytes of padding, too
    // many for the 16-bit field.
    Result<ZipSections> wide = write_zip({{"a", "x", true, 1 << 20}});
    ASSERT_FALSE(wide);
    EXPECT_NE(wide.error().find("more than 65535 bytes of padding"), std::string::npos);

    // The byte 0xe9 announces a three-byte sequence, but the letter "t" follows.
    Result<ZipSections> latin1 = write_zip({{"data/\xe9t\xe9.txt", "x", true, 1}});
    ASSERT_FALSE(latin1);
    EXPECT_EQ(latin1.error(), "the file name data/\xe9t\xe9.txt is not valid UTF-8, which a zip archive needs");
}

TEST(ZipArchive, PackageArchivePassesUnzipAndZipalignAndIsDeterministic) {
    Result<ZipSections> first = write_zip(sample_package_entries(true));
    Result<ZipSections> second = write_zip(sample_package_entries(true));
    ASSERT_TRUE(first && second);
    EXPECT_EQ(joined_archive(*first), joined_archive(*second));

    ScratchDirectory scratch;
    write_file(scratch / "package.zip", joined_archive(*first));
    CommandOutput tested = run_command("unzip -t " + (scratch / "package.zip").string());
    EXPECT_EQ(tested.status, 0) << tested.text;
    EXPECT_NE(tested.text.find("No errors detected"), std::string::npos) << tested.text;
    // The skip ends the test here, so the alignment check below also runs only where zipalign is
    // installed.
    if (!tool_available("zipalign")) GTEST_SKIP() << "zipalign is not installed";
    CommandOutput aligned = run_command("zipalign -c -v -p 4 " + (scratch / "package.zip").string());
    EXPECT_EQ(aligned.status, 0) << aligned.text;
    size_t lib = first->local_records.find("lib/arm64-v8a/libmain.so");
    ASSERT_NE(lib, std::string::npos);
    // The name is 24 bytes long and its record starts 30 bytes before it, so this sum is where the
    // library's data begins.
    EXPECT_EQ((lib + 24 + padding_of(*first, lib - 30)) % 16384, 0u);
}

} // namespace ZOQ::Compiler::Android
