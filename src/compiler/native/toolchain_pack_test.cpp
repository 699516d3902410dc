#include "native/toolchain_pack.h"

#include "native/content_hash.h"
#include "support/scratch_directory.h"
#include "native/toolchain_pack_writer.h"

#include <gtest/gtest.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace ZOQ::Compiler {
namespace {

namespace fs = std::filesystem;

std::string records_of(std::initializer_list<std::pair<std::string, std::string>> files) {
    std::string records;
    for (const auto& [path, content] : files)
        append_pack_record(records, path, content);
    return records;
}

ToolchainPack pack_of(const std::string& bytes) { return {bytes, content_hash(bytes)}; }

TEST(ToolchainPack, UnpacksRecordsWrittenByThePacker) {
    ScratchDirectory dir;
    write_file(dir / "source.bin", std::string(3 << 20, 'x') + "end");
    std::ostringstream pack;
    std::string error;
    ASSERT_TRUE(write_toolchain_pack({{"bin/big.bin", dir / "source.bin", ""},
                                      {"empty", {}, ""},
                                      {"./a//b/c.txt", {}, "first"},
                                      {"a/b/c.txt", {}, "second"}},
                                     pack, 4, error))
        << error;
    std::string reason;
    ASSERT_TRUE(extract_toolchain_archive(pack.str(), dir / "out", reason)) << reason;
    EXPECT_EQ(read_file(dir / "out/bin/big.bin"), read_file(dir / "source.bin"));
    EXPECT_TRUE(fs::is_regular_file(dir / "out/empty"));
    EXPECT_EQ(fs::file_size(dir / "out/empty"), 0u);
    EXPECT_EQ(read_file(dir / "out/a/b/c.txt"), "second");
}

TEST(ToolchainPack, RefusesDamagedAndHostilePacks) {
    const std::string good = pack_records(records_of({{"a.txt", "hello"}, {"dir/b.txt", "world"}}));
    std::string wrong_magic = good;
    wrong_magic[14] = '2';
    std::string cut_xz = good.substr(0, good.size() - 12);
    const std::string truncated = "the embedded toolchain archive is truncated";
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
        std::string reason;
        EXPECT_FALSE(extract_toolchain_archive(c.pack, dir / "out", reason)) << c.name;
        EXPECT_TRUE(reason.starts_with(c.reason)) << c.name << ": " << reason;
        EXPECT_FALSE(fs::exists(dir / "evil")) << c.name;

        std::string install_reason;
        EXPECT_TRUE(install_toolchain_pack(pack_of(c.pack), dir / "cache", install_reason).empty()) << c.name;
        EXPECT_EQ(install_reason, reason) << c.name;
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
    write_file(expected / "stale.txt", "stale");

    std::string reason;
    EXPECT_EQ(install_toolchain_pack(pack, dir / "cache", reason), expected) << reason;
    EXPECT_EQ(read_file(expected / "bin/tool.cfg"), "-v");
    EXPECT_TRUE(fs::is_regular_file(expected / ".complete"));
    EXPECT_FALSE(fs::exists(expected / "stale.txt"));
    EXPECT_FALSE(fs::exists(expected.string() + ".partial999999"));

    // With the marker present nothing is unpacked again.
    write_file(expected / "bin/tool.cfg", "edited");
    EXPECT_EQ(install_toolchain_pack(pack, dir / "cache", reason), expected);
    EXPECT_EQ(read_file(expected / "bin/tool.cfg"), "edited");

    fs::remove(expected / ".complete");
    EXPECT_EQ(install_toolchain_pack(pack, dir / "cache", reason), expected);
    EXPECT_EQ(read_file(expected / "bin/tool.cfg"), "-v");

    EXPECT_TRUE(install_toolchain_pack({}, dir / "cache", reason).empty());
    EXPECT_EQ(reason, "this executable does not carry the native toolchain");
}

TEST(ToolchainPack, ConcurrentProcessesShareOneInstallation) {
    ScratchDirectory dir;
    std::string records;
    for (int i = 0; i < 200; ++i)
        append_pack_record(records, "lib/file" + std::to_string(i), std::string(20000, static_cast<char>('a' + i % 26)));
    const std::string bytes = pack_records(records);
    const ToolchainPack pack = pack_of(bytes);
    std::vector<pid_t> children;
    for (int i = 0; i < 4; ++i) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            std::string reason;
            const fs::path folder = install_toolchain_pack(pack, dir / "cache", reason);
            ::_exit(!folder.empty() && read_file(folder / "lib/file199").size() == 20000 ? 0 : 1);
        }
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    int folders = 0;
    for (const auto& entry : fs::directory_iterator(dir / "cache"))
        folders += entry.is_directory();
    EXPECT_EQ(folders, 1);
}

TEST(ToolchainPack, MergesTargetComponentsByContent) {
    ScratchDirectory dir;
    const fs::path toolchain = dir / "cache/toolchain-0000000000000000";
    write_file(toolchain / "bin/kept.cfg", "kept");
    const fs::path component = dir / "lib_android/android-arm64.zoqtarget";
    write_file(component, pack_records(records_of({{"zoq/android-arm64/lib/link.txt", "-lone"}, {"bin/kept.cfg", "kept"}})));

    std::string reason, id;
    ASSERT_TRUE(extract_target_component(toolchain, component, reason, &id)) << reason;
    EXPECT_EQ(id, content_hash(read_file(component)));
    EXPECT_TRUE(fs::is_regular_file(toolchain / (".component-android-arm64-" + id)));
    EXPECT_EQ(read_file(toolchain / "zoq/android-arm64/lib/link.txt"), "-lone");

    const auto kept_time = fs::last_write_time(toolchain / "bin/kept.cfg");
    write_file(component, pack_records(records_of({{"zoq/android-arm64/lib/link.txt", "-ltwo"}, {"bin/kept.cfg", "kept"}})));
    std::string second;
    ASSERT_TRUE(extract_target_component(toolchain, component, reason, &second)) << reason;
    EXPECT_NE(second, id);
    EXPECT_EQ(read_file(toolchain / "zoq/android-arm64/lib/link.txt"), "-ltwo");
    EXPECT_EQ(fs::last_write_time(toolchain / "bin/kept.cfg"), kept_time);

    write_file(dir / "bad.zoqtarget", "ZOQ-TOOLCHAIN-1\nnot xz");
    EXPECT_FALSE(extract_target_component(toolchain, dir / "bad.zoqtarget", reason));
    EXPECT_FALSE(fs::exists(toolchain.string() + ".component" + std::to_string(::getpid())));

    fs::create_symlink(component, dir / "link.zoqtarget");
    EXPECT_FALSE(extract_target_component(toolchain, dir / "link.zoqtarget", reason));
    EXPECT_EQ(reason, "the target component " + (dir / "link.zoqtarget").string() + " is a link");
    EXPECT_FALSE(extract_target_component(toolchain, dir / "missing.zoqtarget", reason));
    EXPECT_EQ(reason, "unable to read the target component " + (dir / "missing.zoqtarget").string());
}

TEST(ContentHash, MatchesKnownValues) {
    EXPECT_EQ(content_hash("abc"), "e16801510db89efd");
    EXPECT_EQ(content_hash(""), "14650fb0739d0383");
}

} // namespace
} // namespace ZOQ::Compiler
