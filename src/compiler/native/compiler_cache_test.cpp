/*
 * Tests the choice of the cache root and the pruning of stale entries against real folders in a
 * scratch directory. The code under test keeps static state, so calls to it run in forked
 * children, which send their result back as text, while files on disk carry over to the parent for
 * checking. The root test feeds in good, linked, foreign and unwritable folders. The pruning tests
 * lay out files by name and time, prune in a child and then compare what is left.
 */
#include "native/compiler_cache.h"

#include "native/folder_use.h"
#include "support/scratch_directory.h"

#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace ZOQ::Compiler {
namespace {

namespace fs = std::filesystem;

// The cache keeps its choices for the whole process, so each case runs in a
// child process; the child reports one line through a pipe.
std::string in_child(const std::function<std::string()>& body) {
    int pipe_ends[2];
    EXPECT_EQ(::pipe(pipe_ends), 0);
    // Environment variables and static state changed by the body end with the child, so cases
    // cannot influence one another. A gtest expectation inside the body would not reach the parent
    // either, which is why results travel as text.
    const pid_t pid = ::fork();
    if (pid == 0) {
        std::string text;
        // An exception must not leave the body, or the child would carry on in the test runner's
        // code; as text it shows up in the parent's comparison.
        try {
            text = body();
        } catch (const std::exception& error) {
            text = std::string("raised: ") + error.what();
        }
        (void)!::write(pipe_ends[1], text.data(), text.size());
        ::_exit(0);
    }
    ::close(pipe_ends[1]);
    std::string text;
    char buffer[512];
    // read returns 0 only once no write end is open, so the parent has to close its own copy
    // first. Reading before waitpid also keeps a child with much output from blocking on a full
    // pipe.
    for (ssize_t n; (n = ::read(pipe_ends[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(n));
    ::close(pipe_ends[0]);
    ::waitpid(pid, nullptr, 0);
    return text;
}

// The per-user fallback is "<xdg>/zoq"; none when xdg is empty.
std::string root_with_temp(const std::string& tmpdir, const std::string& xdg = "") {
    // Clearing HOME and the other temporary variables leaves the two parameters as the only
    // influence on the choice.
    return in_child([&] {
        ::unsetenv("TMP");
        ::unsetenv("TEMP");
        ::unsetenv("TEMPDIR");
        ::unsetenv("HOME");
        if (xdg.empty())
            ::unsetenv("XDG_CACHE_HOME");
        else
            ::setenv("XDG_CACHE_HOME", xdg.c_str(), 1);
        ::setenv("TMPDIR", tmpdir.c_str(), 1);
        const Result<fs::path> root = compiler_cache_root();
        return root ? root->string() : "failed: " + root.error();
    });
}

TEST(CompilerCache, ChoosesAndValidatesTheRoot) {
    ScratchDirectory dir;
    write_file(dir / "file", "");
    fs::create_directory(dir / "real");
    fs::create_directory_symlink(dir / "real", dir / "link");
    // Here the link lies directly in the cache folder; in deep-link it lies three folders further
    // down, so only a walk of the whole tree finds it.
    write_file(dir / "with-link/ZOQ/cache/data", "");
    fs::create_symlink(dir / "file", dir / "with-link/ZOQ/cache/sub-link");
    write_file(dir / "deep-link/ZOQ/cache/sdk-0/api/zoq.hpp", "");
    fs::create_directories(dir / "deep-link/ZOQ/cache/sdk-0/program-objects/old");
    fs::create_symlink(dir / "file", dir / "deep-link/ZOQ/cache/sdk-0/program-objects/old/a.o");
    fs::create_directories(dir / "with-fifo/ZOQ/cache/toolchain-0000000000000000");
    ::mkfifo((dir / "with-fifo/ZOQ/cache/toolchain-0000000000000000/pipe").c_str(), 0600);
    fs::create_directories(dir / "foreign/ZOQ");
    // Giving a folder to another user needs privileges, so the cases with a foreign owner run only
    // where this succeeds.
    const bool can_chown = ::chown((dir / "foreign/ZOQ").c_str(), 65534, 65534) == 0;

    struct Case {
        fs::path tmpdir;
        std::string expected;
    };
    const std::string none = std::string("failed: ") + no_cache_root;
    // A TMPDIR that is a file or is missing yields no shared candidate, and without a per-user
    // base the list stays empty. The "link" case passes the folder test, which follows links, and
    // is then refused by the check of the path's components.
    const Case cases[] = {
        {dir.path(), (dir / "ZOQ/cache").string()},
        {dir / "file", none},
        {dir / "missing", none},
        {dir / "link", "failed: compiler cache paths must not contain symbolic links"},
        {dir / "with-link", "failed: compiler cache paths must not contain symbolic links"},
        {dir / "deep-link", "failed: compiler cache paths must not contain symbolic links"},
        {dir / "with-fifo", "failed: unexpected compiler cache entry"},
    };
    for (const Case& c : cases) EXPECT_EQ(root_with_temp(c.tmpdir), c.expected) << c.tmpdir;
    // The write probe must leave nothing behind in the chosen root.
    EXPECT_FALSE(fs::exists(dir / "ZOQ/cache/.write-test-0"));
    if (can_chown) {
        EXPECT_EQ(root_with_temp(dir / "foreign"), none);
        // Another user's shared folder: the per-user one, when its base exists.
        EXPECT_EQ(root_with_temp(dir / "foreign", (dir / "real").string()), (dir / "real/zoq").string());
        // The per-user base must already exist; it is not created, so no candidate is left.
        EXPECT_EQ(root_with_temp(dir / "foreign", (dir / "missing").string()), none);
    }
    // A shared folder that cannot be written.
    fs::create_directories(dir / "read-only/ZOQ/cache");
    // Read and execute rights still let the inspection list the folder, so only the write probe
    // fails and the search moves on to the per-user folder.
    fs::permissions(dir / "read-only/ZOQ/cache", fs::perms::owner_read | fs::perms::owner_exec);
    const bool enforced = ::access((dir / "read-only/ZOQ/cache").c_str(), W_OK) != 0; // root may write anyway
    if (enforced) {
        EXPECT_EQ(root_with_temp(dir / "read-only", (dir / "real").string()), (dir / "real/zoq").string());
    }
    // A usable shared folder wins even though a per-user one is available.
    EXPECT_EQ(root_with_temp(dir.path(), (dir / "real").string()), (dir / "ZOQ/cache").string());
    fs::permissions(dir / "read-only/ZOQ/cache", fs::perms::owner_all);

    // With TMPDIR unset, TMP is the next name in the lookup order.
    const std::string scripting = in_child([&] {
        ::unsetenv("TMPDIR");
        ::setenv("TMP", dir.path().c_str(), 1);
        return scripting_api_cache_name("0123456789abcdef").value().filename().string();
    });
    EXPECT_TRUE(scripting.starts_with("scripting-api-")) << scripting;
    EXPECT_TRUE(scripting.ends_with("-0123456789abcdef.txt")) << scripting;
}

TEST(CompilerCache, PrunesStaleEntriesOncePerProcess) {
    ScratchDirectory root;
    const std::string fp = "aaaaaaaaaaaaaaaa", other = "bbbbbbbbbbbbbbbb", hex = "0123456789abcdef";
    const std::string in_use = "toolchain-cccccccccccccccc", old_toolchain = "toolchain-dddddddddddddddd";
    // The child must be reaped before its id is used: a zombie still answers signal 0, and its
    // folders would count as belonging to a live process.
    const pid_t dead = ::fork();
    if (dead == 0) ::_exit(0);
    ::waitpid(dead, nullptr, 0);

    // These cover ended processes, an id too large for any process, another toolchain, other SDK
    // fingerprints, and precompiled files of the old toolchain inside the current SDK folder.
    const std::vector<std::string> removed = {
        "build-" + std::to_string(dead) + "-1/x",
        "build-99999999999999999999999-1/x",
        "bundle-" + std::to_string(dead) + "-1766000000000000/game",
        old_toolchain + "/.complete",
        "sdk-" + other + "/api/zoq.hpp",
        "sdk-" + other + "-" + hex + "/api/zoq.hpp",
        "sdk-" + fp + "/api/zoq-debug-console-" + old_toolchain + "-" + hex + ".pch",
        "sdk-" + fp + "/native/crypto/monocypher-release-window-" + old_toolchain + "-" + hex + ".o",
        "sdk-" + fp + "/api/zoq-release-" + old_toolchain + "-" + hex + ".pch",
        "scripting-api-" + other + "-" + hex + ".txt",
    };
    // Several are near misses: the suffixes .partial12 and .42.tmp keep a name from matching its
    // whole pattern, and the folders with the parent's own id belong to a process that is alive
    // during the pruning.
    const std::vector<std::string> kept = {
        "build-" + std::to_string(::getpid()) + "-1/x",
        "bundle-" + std::to_string(::getpid()) + "-1766000000000000/game",
        in_use + "/.complete",
        old_toolchain + ".partial12/x",
        "sdk-" + fp + "/api/zoq.hpp",
        "sdk-" + fp + "-" + hex + "/api/zoq-debug-console-" + in_use + "-" + hex + ".pch",
        "sdk-" + fp + "/api/zoq-debug-console-" + in_use + "-" + hex + ".pch",
        "sdk-" + fp + "/api/zoq-debug-" + in_use + "-" + hex + ".pch",
        "scripting-api-" + fp + "-" + hex + ".txt",
        "scripting-api-" + other + "-" + hex + ".txt.42.tmp",
        "notes.txt",
    };
    // Folders that another process (here: this one) uses stay, with the
    // precompiled files of a toolchain in use.
    const std::string used_toolchain = "toolchain-eeeeeeeeeeeeeeee", used_sdk = "sdk-" + other + "-fedcba9876543210";
    const std::vector<std::string> used = {
        used_toolchain + "/.complete",
        used_sdk + "/.complete",
        "sdk-" + fp + "/api/zoq-release-console-" + used_toolchain + "-" + hex + ".pch",
    };
    for (const std::string& path : removed) write_file(root / path, "");
    for (const std::string& path : kept) write_file(root / path, "");
    for (const std::string& path : used) write_file(root / path, "");
    mark_folder_in_use(root / used_toolchain);
    mark_folder_in_use(root / used_sdk);

    // The dead id makes this folder stale, but it is created between the two calls, so it survives
    // only if the second call does nothing.
    const std::string later = "build-" + std::to_string(dead) + "-2";
    in_child([&] {
        prune_compiler_cache(root.path(), fp, root / in_use);
        fs::create_directory(root / later);
        prune_compiler_cache(root.path(), fp, root / in_use);
        return std::string();
    });
    for (const std::string& path : removed) EXPECT_FALSE(fs::exists(root / path)) << path;
    for (const std::string& path : kept) EXPECT_TRUE(fs::exists(root / path)) << path;
    for (const std::string& path : used) EXPECT_TRUE(fs::exists(root / path)) << path;
    EXPECT_TRUE(fs::exists(root / later));

    // Without a toolchain in use, toolchains and precompiled files all stay.
    write_file(root / old_toolchain / ".complete", "");
    write_file(root / ("sdk-" + fp + "/api/zoq-debug-console-" + old_toolchain + "-" + hex + ".pch"), "");
    in_child([&] {
        prune_compiler_cache(root.path(), fp, {});
        return std::string();
    });
    EXPECT_TRUE(fs::exists(root / old_toolchain / ".complete"));
    EXPECT_TRUE(fs::exists(root / ("sdk-" + fp + "/api/zoq-debug-console-" + old_toolchain + "-" + hex + ".pch")));
    // A new child starts with the once flag unset, so this run prunes again and takes the folder
    // that the earlier second call left. The rule for ended processes needs no toolchain.
    EXPECT_FALSE(fs::exists(root / later));
}

TEST(CompilerCache, KeepsTheMostRecentlyUsedProgramObjectsPartsLinksAndHeaders) {
    struct Kind {
        const char* folder;
        size_t kept;
        std::vector<const char*> extensions; // the first one's time tells the last use
    };
    // The units folder lies inside program-parts, but being a folder it does not count towards the
    // limit on .o files there.
    const Kind kinds[] = {{"program-objects", kept_program_objects, {".o", ".functions", ".inputs"}},
                          {"program-parts", kept_part_objects, {".o"}},
                          {"program-parts/units", kept_unit_records, {".unit", ".parts"}},
                          {"program-links", kept_program_links, {".link", ".bin"}},
                          {"program-headers", kept_program_headers, {".sum", ".pch", ".hpp", ".start.hpp"}}};
    ScratchDirectory root;
    const std::string fp = "aaaaaaaaaaaaaaaa";
    const auto now = fs::file_time_type::clock::now();
    for (const Kind& kind : kinds) {
        const fs::path folder = root / ("sdk-" + fp) / kind.folder;
        // Two entries above the limit means that two must go. With 8 kept there are 10: entry 0 is
        // 11 seconds old, entry 2 is 9, entry 9 is 2 and entry 1 is 0, so 0 and 2 are the oldest.
        const size_t count = kind.kept + 2;
        for (size_t i = 0; i < count; i++) {
            for (const char* extension : kind.extensions) write_file(folder / (std::to_string(i) + extension), "");
            // Entry 0 is the oldest; 1 was used last.
            fs::last_write_time(folder / (std::to_string(i) + kind.extensions[0]),
                                now - std::chrono::seconds(i == 1 ? 0 : count - i + 1));
        }
    }
    in_child([&] {
        prune_compiler_cache(root.path(), fp, {});
        return std::string();
    });
    // Side files must share the fate of their marker, although only the marker's time was set.
    for (const Kind& kind : kinds)
        for (size_t i = 0; i < kind.kept + 2; i++)
            for (const char* extension : kind.extensions)
                EXPECT_EQ(fs::exists(root / ("sdk-" + fp) / kind.folder / (std::to_string(i) + extension)),
                          i != 0 && i != 2)
                    << kind.folder << " " << i << extension;
}

} // namespace
} // namespace ZOQ::Compiler
