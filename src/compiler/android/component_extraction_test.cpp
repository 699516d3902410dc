/*
 * Runs check_archive_path, the two extractors and write_extracted_file against archives that a
 * Python script builds. The folder of archives is made once per process, and extract() empties the
 * staging folder before it unpacks, so a result shows the files of one archive alone. tree() then
 * turns the staging folder into strings that are compared without regard to order. The failure
 * cases patch single bytes of a good zip file and compare the full error text, or expect an
 * exception where the fault lies in compressed data or in writing.
 */
#include "android/component_extraction.h"
#include "android/java_test_support.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace ZOQ::Compiler::AndroidComponents {
namespace {

namespace fs = std::filesystem;
using testing::UnorderedElementsAreArray;

// The static local runs the script on the first call and keeps the path for later tests. A failed
// script is reported but still yields the path.
const fs::path& archives() {
    static const fs::path folder = [] {
        const fs::path path = android_test_folder("archives");
        EXPECT_TRUE(
            run_command("python3 " + std::string(ZOQ_SOURCE_DIR) + "/tests/android/make_archives.py " + path.string()));
        return path;
    }();
    return folder;
}

// Every regular file under the folder as "path=content".
std::vector<std::string> tree(const fs::path& folder) {
    std::vector<std::string> files;
    // An archive without entries may leave no staging folder, and the iterator would throw on a
    // missing one.
    if (!fs::exists(folder)) return files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        // Links are tested first because is_regular_file() follows them: a link to a file would
        // otherwise be listed as if it were that file.
        if (entry.is_symlink())
            files.push_back(fs::relative(entry.path(), folder).string() + " (link)");
        else if (entry.is_regular_file()) {
            std::ifstream file(entry.path(), std::ios::binary);
            std::ostringstream content;
            content << file.rdbuf();
            files.push_back(fs::relative(entry.path(), folder).string() + "=" + content.str());
        }
    }
    return files;
}

Result<void> extract(const std::string& archive, const fs::path& staging) {
    fs::remove_all(staging);
    const fs::path path = archives() / archive;
    return archive.ends_with(".tar.gz") ? extract_tar_gz(path, staging) : extract_zip(path, staging);
}

TEST(ComponentExtraction, ArchivePaths) {
    // The first segment is dropped and backslashes count as slashes. A ".." segment is refused
    // even where it would stay inside, as in "top/a/..", while "..a" is an ordinary name.
    const std::pair<const char*, const char*> cases[] = {
        {"platform-tools/adb", "adb"},
        {"top/a/b/", "a/b/"},
        {"top\\win\\file", "win/file"},
        {"toplevel", ""},
        {"top/", ""},
        {"/etc/passwd", ""},
        {"top//etc/passwd", ""},
        {"top/c:/x", ""},
        {"top/../x", ""},
        {"top/a/../../x", ""},
        {"top/a/..", ""},
        {"top/a//b", "a//b"},
        {"top/..a/b", "..a/b"},
    };
    for (const auto& [name, path] : cases) EXPECT_EQ(check_archive_path(name), path) << name;
}

TEST(ComponentExtraction, Archives) {
    const fs::path staging = android_test_folder("extraction") / "staging";
    struct Case {
        const char* archive;
        std::vector<std::string> files;
    };
    // The 160 blanks are a placeholder, replaced below. Both they and the split path, 90+1+60+1+8
    // = 160 characters, exceed the 100 bytes of a tar header's name field.
    const Case cases[] = {
        {"traversal.zip", {"kept.txt=kept", "sub/back.txt=back"}},
        {"traversal.tar.gz", {"kept.txt=kept"}},
        {"empty.zip", {}},
        {"jdk.tar.gz", {"bin/java=#!/bin/sh\n", "lib/" + std::string(160, ' ') + ".txt=long name"}},
        {"prefixed.tar.gz", {std::string(90, 'p') + "/" + std::string(60, 'q') + "/file.txt=split"}},
    };
    for (const Case& c : cases) {
        const Result<void> result = extract(c.archive, staging);
        ASSERT_TRUE(result) << c.archive << ": " << result.error();
        std::vector<std::string> expected = c.files;
        for (std::string& file : expected) {
            const size_t blank = file.find(std::string(160, ' '));
            if (blank != std::string::npos) {
                std::string long_name;
                for (int i = 0; i < 40; ++i) long_name += "long";
                file.replace(blank, 160, long_name);
            }
        }
        EXPECT_THAT(tree(staging), UnorderedElementsAreArray(expected)) << c.archive;
    }
    // tree() sees only what is inside staging, so a file written beside it needs its own check.
    EXPECT_FALSE(fs::exists(staging.parent_path() / "escaped"));

    ASSERT_TRUE(extract("modes.zip", staging));
    auto mode = [&](const char* name) { return int(fs::status(staging / name).permissions() & fs::perms::all); };
    // "700" is expected to gain read permission for group and others, giving 0744; for "644" only
    // the absence of execute bits matters.
    EXPECT_EQ(mode("755"), 0755);
    EXPECT_EQ(mode("700"), 0744);
    EXPECT_EQ(mode("644") & 0111, 0);
}

TEST(ComponentExtraction, Failures) {
    const fs::path folder = android_test_folder("extraction-failures");
    const fs::path staging = folder / "staging";
    EXPECT_EQ(extract("bzip2.zip", staging).error(),
              (archives() / "bzip2.zip").string() + " uses an unsupported compression");
    EXPECT_EQ(extract("truncated.tar.gz", staging).error(),
              (archives() / "truncated.tar.gz").string() + " is truncated");
    EXPECT_EQ(extract("jdk.tar.gz", staging).ok(), true);
    // Called directly because extract() would pick the tar reader from the suffix.
    EXPECT_EQ(extract_zip(archives() / "jdk.tar.gz", staging).error(),
              (archives() / "jdk.tar.gz").string() + " is not a zip archive");

    // A directory that claims more entries than it holds, and one pointing past the file.
    std::ifstream source(archives() / "modes.zip", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(source)), {});
    std::string more = bytes;
    // A zip file without a comment ends in a 22-byte record; its byte 10 is the low byte of the
    // entry count.
    more[more.size() - 22 + 10] = 9;
    std::ofstream(folder / "more.zip", std::ios::binary) << more;
    EXPECT_EQ(extract_zip(folder / "more.zip", staging).error(),
              (folder / "more.zip").string() + " has a damaged directory");
    std::string past = bytes;
    // Byte 19 is the high byte of the directory's offset, so 0x7f moves the directory about 2 GB
    // on.
    past[past.size() - 22 + 19] = 0x7f;
    std::ofstream(folder / "past.zip", std::ios::binary) << past;
    EXPECT_EQ(extract_zip(folder / "past.zip", staging).error(),
              (folder / "past.zip").string() + " has a damaged directory");
    // A local header offset beyond the file.
    std::string local = bytes;
    const size_t directory = local.find("PK\x01\x02");
    // Byte 45 of a directory entry is the high byte of its local header offset.
    local[directory + 45] = 0x7f;
    std::ofstream(folder / "local.zip", std::ios::binary) << local;
    EXPECT_EQ(extract_zip(folder / "local.zip", staging).error(),
              (folder / "local.zip").string() + " has a damaged directory");

    // Bad octal numbers and corrupt gzip data are thrown.
    std::ofstream(folder / "garbage.tar.gz", std::ios::binary) << std::string("\x1f\x8b\x08\x00garbage", 11);
    // The length 11, four header bytes and seven letters, keeps the zero byte from ending the
    // string.
    EXPECT_THROW((void)extract_tar_gz(folder / "garbage.tar.gz", staging), std::runtime_error);
    // A file cannot be written where a folder stands.
    fs::create_directories(staging / "kept.txt");
    EXPECT_THROW(write_extracted_file(staging, "kept.txt", "x", 0644), std::runtime_error);
}

} // namespace
} // namespace ZOQ::Compiler::AndroidComponents
