/*
 * Exercises packing, unpacking, installing and merging against real files in scratch directories.
 * Packs are built in memory by the pack writer, from well-formed records or from deliberately
 * broken ones, and then go through the same functions that handle the embedded pack. Tests that
 * depend on state held per process, or on several installers at once, fork children and read the
 * result from their exit status. Most checks look at the folder left on disk as well as at the
 * returned value.
 */
#include "native/toolchain_pack.h"

#include "native/content_hash.h"
#include "native/toolchain_pack_writer.h"
#include "support/scratch_directory.h"

#include <chrono>
#include <fstream>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace ZOQ::Compiler {
namespace {

namespace fs = std::filesystem;

// Records in the order given. Paths are not checked here, which lets the tests build records that
// extraction must refuse.
std::string records_of(std::initializer_list<std::pair<std::string, std::string>> files) {
    std::string records;
    for (const auto& [path, content] : files) append_pack_record(records, path, content);
    return records;
}

// The pack only views the string, so the caller must keep it alive as long as the pack; the tests
// hold it in a local for that reason.
ToolchainPack pack_of(const std::string& bytes) { return {bytes, content_hash(bytes)}; }

TEST(ToolchainPack, UnpacksRecordsWrittenByThePacker) {
    ScratchDirectory dir;
    // 3145731 bytes, more than the 1 MiB buffers used for reading and decoding, so the content of
    // one record has to be carried across several chunks.
    write_file(dir / "source.bin", std::string(3 << 20, 'x') + "end");
    std::ostringstream pack;
    // Covers both kinds of entry, a source file and inline content, with four encoder threads. The
    // last two paths name the same file in different spellings, and the later record must win.
    const Result<void> written = write_toolchain_pack({{"bin/big.bin", dir / "source.bin", ""},
                                                       {"empty", {}, ""},
                                                       {"./a//b/c.txt", {}, "first"},
                                                       {"a/b/c.txt", {}, "second"}},
                                                      pack, 4);
    ASSERT_TRUE(written) << written.error();
    const Result<void> extracted = extract_toolchain_archive(pack.str(), dir / "out");
    ASSERT_TRUE(extracted) << extracted.error();
    EXPECT_EQ(read_file(dir / "out/bin/big.bin"), read_file(dir / "source.bin"));
    EXPECT_TRUE(fs::is_regular_file(dir / "out/empty"));
    // An empty record has no content byte to trigger the closing of its file, so this covers the
    // separate route for size zero.
    EXPECT_EQ(fs::file_size(dir / "out/empty"), 0u);
    EXPECT_EQ(read_file(dir / "out/a/b/c.txt"), "second");
}

TEST(ToolchainPack, RefusesDamagedAndHostilePacks) {
    const std::string good = pack_records(records_of({{"a.txt", "hello"}, {"dir/b.txt", "world"}}));
    std::string wrong_magic = good;
    // Index 14 is the "1" in the 16 characters of "ZOQ-TOOLCHAIN-1\n", so just the format number
    // differs.
    wrong_magic[14] = '2';
    // The footer of an xz stream is 12 bytes long. Without it the decoder must report an error,
    // even though the compressed blocks before it are whole.
    std::string cut_xz = good.substr(0, good.size() - 12);
    const std::string truncated = "the embedded toolchain archive is truncated";
    // 19 bytes: "a.txt" and its zero take 6, the size 8 and "hello" 5. The truncated cases below
    // cut at known places: the first 9 bytes end after 3 bytes of the size, and dropping the last
    // byte leaves 4 of 5 content bytes.
    const std::string records = records_of({{"a.txt", "hello"}});
    struct Case {
        std::string name;
        std::string pack;
        std::string reason;
    };
    const std::vector<Case> cases = {
        {"wrong magic", wrong_magic, "the embedded toolchain archive has an unknown format"},
        {"short", good.substr(0, 15), "the embedded toolchain archive has an unknown format"},
        {"parent component", pack_records(records_of({{"../evil", "x"}})),
         "the embedded toolchain archive contains an invalid path '../evil'"},
        {"dots inside a name", pack_records(records_of({{"a/b..c", "x"}})),
         "the embedded toolchain archive contains an invalid path 'a/b..c'"},
        {"absolute", pack_records(records_of({{"/tmp/evil", "x"}})),
         "the embedded toolchain archive contains an invalid path '/tmp/evil'"},
        {"empty path", pack_records(records_of({{"", "x"}})),
         "the embedded toolchain archive contains an invalid path ''"},
        {"inside a path", pack_records(records + "par"), truncated},
        {"inside the size", pack_records(records + records.substr(0, 9)), truncated},
        {"size past the end", pack_records(records.substr(0, records.size() - 1)), truncated},
        {"xz stream cut", cut_xz, "the embedded toolchain archive is damaged (decoder error"},
    };
    for (const Case& c : cases) {
        ScratchDirectory dir;
        const Result<void> extracted = extract_toolchain_archive(c.pack, dir / "out");
        ASSERT_FALSE(extracted) << c.name;
        // Compared as a prefix, because the decoder case goes on with an error number that is not
        // fixed here.
        EXPECT_TRUE(extracted.error().starts_with(c.reason)) << c.name << ": " << extracted.error();
        // Where "../evil" would land when joined to the "out" folder.
        EXPECT_FALSE(fs::exists(dir / "evil")) << c.name;

        // The same pack through the installer must give the same error text and leave no staging
        // folder behind. Names that start with a dot are allowed to remain in the cache.
        const Result<fs::path> installed = install_toolchain_pack(pack_of(c.pack), dir / "cache");
        ASSERT_FALSE(installed) << c.name;
        EXPECT_EQ(installed.error(), extracted.error()) << c.name;
        for (const auto& entry : fs::directory_iterator(dir / "cache"))
            EXPECT_TRUE(entry.path().filename().string().starts_with(".")) << c.name << ": left " << entry.path();
    }
}

TEST(ToolchainPack, InstallsOnceAndReplacesAnIncompleteFolder) {
    ScratchDirectory dir;
    const std::string bytes = pack_records(records_of({{"bin/tool.cfg", "-v"}}));
    const ToolchainPack pack = pack_of(bytes);
    const fs::path expected = dir / ("cache/toolchain-" + pack.identifier);
    // Leftovers of a killed install: a staging folder and an unmarked final folder.
    write_file(expected.string() + ".partial999999/bin/tool.cfg", "stale");
    // The folder has the right name but no ".complete", so the installer must replace it as a
    // whole rather than add to it; "stale.txt" has to be gone afterwards.
    write_file(expected / "stale.txt", "stale");

    const Result<fs::path> installed = install_toolchain_pack(pack, dir / "cache");
    ASSERT_TRUE(installed) << installed.error();
    EXPECT_EQ(*installed, expected);
    EXPECT_EQ(read_file(expected / "bin/tool.cfg"), "-v");
    EXPECT_TRUE(fs::is_regular_file(expected / ".complete"));
    EXPECT_FALSE(fs::exists(expected / "stale.txt"));
    EXPECT_FALSE(fs::exists(expected.string() + ".partial999999"));

    // With the marker present nothing is unpacked again.
    write_file(expected / "extra.txt", "kept");
    // A new installation would swap the folder and lose "extra.txt", so its survival shows that
    // the existing one was returned. The added file is no damage either, as the manifest does not
    // list it.
    EXPECT_EQ(install_toolchain_pack(pack, dir / "cache").value(), expected);
    EXPECT_EQ(read_file(expected / "extra.txt"), "kept");

    write_file(expected / "bin/tool.cfg", "edited");
    // Without the marker the content is not even checked for damage; the folder counts as
    // unfinished and is unpacked anew, which undoes the edit.
    fs::remove(expected / ".complete");
    EXPECT_EQ(install_toolchain_pack(pack, dir / "cache").value(), expected);
    EXPECT_EQ(read_file(expected / "bin/tool.cfg"), "-v");

    // An empty pack is refused before the cache is looked at, so the good installation there makes
    // no difference.
    const Result<fs::path> without_pack = install_toolchain_pack({}, dir / "cache");
    ASSERT_FALSE(without_pack);
    EXPECT_EQ(without_pack.error(), "this executable does not carry the native toolchain");
}

// What the first check of a process finds after an installation was changed.
TEST(ToolchainPack, DamagedInstallationsAreInstalledAgain) {
    using Change = void (*)(const fs::path& folder);
    // Each change is applied to a finished installation; damaged says whether the next install
    // must notice it. "same size" swaps "int a;" for "int b;", 6 bytes each, so the size alone
    // can't reveal it. "touched" moves the time by an hour but keeps the content, which the hash
    // then confirms.
    const struct {
        const char* name;
        Change change;
        bool damaged;
    } cases[] = {
        {"appended", [](const fs::path& f) { std::ofstream(f / "include/a.h", std::ios::app) << "x"; }, true},
        {"truncated", [](const fs::path& f) { fs::resize_file(f / "lib/libx.a", 3); }, true},
        {"same size", [](const fs::path& f) { write_file(f / "include/a.h", "int b;"); }, true},
        {"removed", [](const fs::path& f) { fs::remove(f / "lib/libx.a"); }, true},
        {"no manifest", [](const fs::path& f) { fs::remove(f / ".manifest"); }, true},
        {"touched",
         [](const fs::path& f) {
             fs::last_write_time(f / "include/a.h", fs::last_write_time(f / "include/a.h") - std::chrono::hours(1));
         },
         false},
        {"file added", [](const fs::path& f) { write_file(f / "include/new.h", ""); }, false},
    };
    const std::string bytes = pack_records(records_of({{"include/a.h", "int a;"}, {"lib/libx.a", "archive"}}));
    const ToolchainPack pack = pack_of(bytes);
    for (const auto& c : cases) {
        ScratchDirectory dir;
        const fs::path folder = dir / ("cache/toolchain-" + pack.identifier);
        {
            const pid_t pid = ::fork(); // a process of its own: one check per process
            // _exit ends the child without running destructors or exit handlers, so its copies of
            // the scratch directory and the test state have no effect on the parent.
            if (pid == 0) ::_exit(install_toolchain_pack(pack, dir / "cache") ? 0 : 1);
            int status = 0;
            ::waitpid(pid, &status, 0);
            ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << c.name;
        }
        // Runs after the child has exited, so the parent's call below is its first look at this
        // folder.
        c.change(folder);
        testing::internal::CaptureStderr();
        const Result<fs::path> installed = install_toolchain_pack(pack, dir / "cache");
        const std::string said = testing::internal::GetCapturedStderr();
        ASSERT_TRUE(installed) << c.name << ": " << installed.error();
        EXPECT_EQ(read_file(folder / "include/a.h"), "int a;") << c.name;
        EXPECT_EQ(read_file(folder / "lib/libx.a"), "archive") << c.name;
        // Asked directly, without the memory that damage_of keeps per process, so the files on
        // disk are really compared. For "touched" it also shows that the manifest still fits the
        // file.
        EXPECT_EQ(find_damaged_file(folder), std::nullopt) << c.name;
        // The message must appear for damage and for nothing else: a harmless change has to stay
        // silent.
        EXPECT_EQ(said.empty(), !c.damaged) << c.name << ": " << said;
        if (c.damaged) {
            EXPECT_THAT(said,
                        testing::MatchesRegex("the installed toolchain .* is damaged \\(.*\\); installing it again\n"));
        }
    }
}

TEST(ToolchainPack, ConcurrentProcessesShareOneInstallation) {
    ScratchDirectory dir;
    std::string records;
    // 200 files of 20000 bytes make about 4 MB, which gives the four processes time to overlap.
    // The letters repeat after 26 files, so "lib/file199" is filled with 'a' + 17 = 'r'.
    for (int i = 0; i < 200; ++i)
        append_pack_record(records, "lib/file" + std::to_string(i),
                           std::string(20000, static_cast<char>('a' + i % 26)));
    const std::string bytes = pack_records(records);
    const ToolchainPack pack = pack_of(bytes);
    std::vector<pid_t> children;
    for (int i = 0; i < 4; ++i) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            // "lib/file199" is the last record of the pack, so finding it at full length shows
            // that the child was given a finished folder and not one still being filled.
            const Result<fs::path> folder = install_toolchain_pack(pack, dir / "cache");
            ::_exit(folder && read_file(*folder / "lib/file199").size() == 20000 ? 0 : 1);
        }
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    int folders = 0;
    // Only directories count, since other files may lie beside the installation. Exactly one means
    // that no staging or moved-aside folder was left.
    for (const auto& entry : fs::directory_iterator(dir / "cache")) folders += entry.is_directory();
    EXPECT_EQ(folders, 1);
}

TEST(ToolchainPack, MergesTargetComponentsByContent) {
    ScratchDirectory dir;
    const fs::path toolchain = dir / "cache/toolchain-0000000000000000";
    write_file(toolchain / "bin/kept.cfg", "kept");
    // The merge appends its lines to this manifest, and the damage check near the end reads both
    // the old line and the new ones.
    ASSERT_TRUE(write_toolchain_manifest(
        toolchain, {describe_installed_file(toolchain, "bin/kept.cfg", content_hash("kept")).value()}));
    const fs::path component = dir / "lib_android/android-arm64.zoqtarget";
    // One file is new to the toolchain and one equals a file already there, so the merge must copy
    // the first and skip the second.
    write_file(component,
               pack_records(records_of({{"zoq/android-arm64/lib/link.txt", "-lone"}, {"bin/kept.cfg", "kept"}})));

    const Result<std::string> first = extract_target_component(toolchain, component);
    ASSERT_TRUE(first) << first.error();
    const std::string id = *first;
    EXPECT_EQ(id, content_hash(read_file(component)));
    EXPECT_TRUE(fs::is_regular_file(toolchain / (".component-android-arm64-" + id)));
    EXPECT_EQ(read_file(toolchain / "zoq/android-arm64/lib/link.txt"), "-lone");

    // Taken before the second merge, which brings an identical "bin/kept.cfg". An unchanged time
    // afterwards shows that the file was left in place and not replaced.
    const auto kept_time = fs::last_write_time(toolchain / "bin/kept.cfg");
    // Same file name, new content: the identifier changes, so the marker of the first merge does
    // not apply and the link file is replaced.
    write_file(component,
               pack_records(records_of({{"zoq/android-arm64/lib/link.txt", "-ltwo"}, {"bin/kept.cfg", "kept"}})));
    const Result<std::string> second = extract_target_component(toolchain, component);
    ASSERT_TRUE(second) << second.error();
    EXPECT_NE(*second, id);
    EXPECT_EQ(read_file(toolchain / "zoq/android-arm64/lib/link.txt"), "-ltwo");
    EXPECT_EQ(fs::last_write_time(toolchain / "bin/kept.cfg"), kept_time);
    EXPECT_EQ(find_damaged_file(toolchain), std::nullopt); // merged files join the manifest

    // The magic is right, so the failure comes from the decoder, after the merge has begun. The
    // staging folder carries the id of this process, as the merge runs in the test itself.
    write_file(dir / "bad.zoqtarget", "ZOQ-TOOLCHAIN-1\nnot xz");
    EXPECT_FALSE(extract_target_component(toolchain, dir / "bad.zoqtarget"));
    EXPECT_FALSE(fs::exists(toolchain.string() + ".component" + std::to_string(::getpid())));

    // The link points to a valid component, so the refusal is due to the link alone.
    fs::create_symlink(component, dir / "link.zoqtarget");
    const Result<std::string> link = extract_target_component(toolchain, dir / "link.zoqtarget");
    ASSERT_FALSE(link);
    EXPECT_EQ(link.error(), "the target component " + (dir / "link.zoqtarget").string() + " is a link");
    const Result<std::string> missing = extract_target_component(toolchain, dir / "missing.zoqtarget");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), "unable to read the target component " + (dir / "missing.zoqtarget").string());
}

// Pins the hash to fixed texts. Identifiers are part of folder and marker names, so a changed hash
// would no longer match what is already installed. The 16 digits are also the length that
// embedded_toolchain_pack reads.
TEST(ContentHash, MatchesKnownValues) {
    EXPECT_EQ(content_hash("abc"), "e16801510db89efd");
    EXPECT_EQ(content_hash(""), "14650fb0739d0383");
}

} // namespace
} // namespace ZOQ::Compiler
