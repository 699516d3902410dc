#include "native/native_library_inputs.h"

#include "support/scratch_directory.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace ZOQ::Compiler {
namespace {

using ::testing::ElementsAre;

const TargetInfo linux_x64{os_linux, arch_x86_64, format_elf, true};
const TargetInfo windows_x64{os_windows, arch_x86_64, format_pe_coff, false};

std::string elf_shared(uint16_t machine, uint16_t type = 3) {
    std::string bytes(64, '\0');
    bytes.replace(0, 6,
                  "\x7f"
                  "ELF\x02\x01");
    bytes[16] = static_cast<char>(type);
    bytes[18] = static_cast<char>(machine & 0xFF);
    bytes[19] = static_cast<char>(machine >> 8);
    return bytes;
}

std::string pe_dll(bool dll) {
    std::string bytes(128, '\0');
    bytes[0] = 'M';
    bytes[1] = 'Z';
    bytes[60] = 64;
    bytes.replace(64, 4, std::string("PE\0\0", 4));
    bytes[68] = static_cast<char>(0x64);
    bytes[69] = static_cast<char>(0x86);
    bytes[64 + 22 + 1] = dll ? 0x20 : 0x00;
    return bytes;
}

std::string archive_member(const std::string& name, const std::string& content) {
    char header[61];
    std::snprintf(header, sizeof header, "%-16s%-12s%-6s%-6s%-8s%-10zu`\n", name.c_str(), "0", "0", "0", "644",
                  content.size());
    return header + content + (content.size() % 2 ? "\n" : "");
}

struct Classified {
    bool ok = false;
    std::string error;
    NativeLibraryInputs inputs;
};

Classified classify(const ScratchDirectory& scratch, const std::vector<std::string>& entries,
                    const TargetInfo& target = linux_x64) {
    Result<NativeLibraryInputs> classified = classify_lib_cpp_inputs(entries, scratch / "lib_linux", target);
    if (!classified) return {false, classified.error(), {}};
    return {true, "", std::move(*classified)};
}

TEST(NativeLibraryInputs, EntriesThatLeaveTheFolderOrAreMissing) {
    ScratchDirectory scratch;
    write_file(scratch / "lib_linux/x.h", "");
    write_file(scratch / "outside/secret.h", "");
    std::filesystem::create_directory_symlink(scratch / "outside", scratch / "lib_linux/linked");
    const std::string outside = "error: lib_cpp inputs must stay inside the ZOQ lib directory";
    const std::pair<std::string, std::string> cases[] = {
        {"../x.h", outside},
        {"/usr/include/x.h", outside},
        {"C:x.h", outside},
        {"a\\b.h", outside},
        {"", outside},
        {"sub/../x.h", outside},
        {"a\"b.h", outside},
        {"linked/secret.h", "error: lib_cpp paths must not contain symbolic links"},
        {"missing.h", "error: unable to locate lib_cpp input 'missing.h' in the ZOQ lib directory"},
    };
    for (const auto& [entry, message] : cases) {
        const Classified result = classify(scratch, {entry});
        EXPECT_FALSE(result.ok) << entry;
        EXPECT_EQ(result.error, message) << entry;
    }
}

TEST(NativeLibraryInputs, KindsByExtension) {
    ScratchDirectory scratch;
    const auto lib = scratch / "lib_linux";
    write_file(lib / "Widget.HPP", "");
    write_file(lib / "sub/util.h", "");
    write_file(lib / "shape.c", "");
    write_file(lib / "extra.o", "");
    write_file(lib / "libempty.a", "!<arch>\n");
    write_file(lib / "libfoo.so.1", elf_shared(62));
    const Classified result =
        classify(scratch, {"Widget.HPP", "shape.c", "extra.o", "sub/util.h", "libempty.a", "libfoo.so.1"});
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.inputs.include_text, "#include \"api/zoq.hpp\"\n#include \"" + (lib / "Widget.HPP").string() +
                                              "\"\n#include \"" + (lib / "sub/util.h").string() + "\"\n");
    EXPECT_THAT(result.inputs.sources, ElementsAre(lib / "shape.c"));
    EXPECT_THAT(result.inputs.link_inputs, ElementsAre(lib / "extra.o", lib / "libempty.a", lib / "libfoo.so.1"));
    EXPECT_THAT(result.inputs.shared_libraries, ElementsAre(lib / "libfoo.so.1"));

    EXPECT_TRUE(classify(scratch, {}).inputs.include_text.empty());
}

TEST(NativeLibraryInputs, FilesOfTheWrongKindOrTarget) {
    ScratchDirectory scratch;
    const auto lib = scratch / "lib_linux";
    const std::string good_member = archive_member("a.o/", "ELF-ish content");
    // A COFF header that claims three sections in a member too short for them.
    std::string coff(20, '\0');
    coff[0] = static_cast<char>(0x64);
    coff[1] = static_cast<char>(0x86);
    coff[2] = 3;
    const std::pair<std::string, std::string> files[] = {
        {"libok.a", "!<arch>\n" + archive_member("/", "symbols") + good_member},
        {"libjunk.a", "not an archive"},
        {"libcut.a", ("!<arch>\n" + good_member).substr(0, 80)},
        {"libcoff.a", "!<arch>\n" + archive_member("b.obj/", coff)},
        {"libbadsize.a", "!<arch>\n" + archive_member("a.o/", "x").replace(48, 10, "1x        ")},
        {"libexe.so", elf_shared(62, 2)},
        {"libarm.so", elf_shared(183)},
        {"notes.txt", "text"},
        {"libfoo.a.txt", "!<arch>\n"},
        {"game.dll", pe_dll(true)},
        {"game.exe.dll", pe_dll(false)},
    };
    for (const auto& [name, bytes] : files) write_file(lib / name, bytes);
    EXPECT_TRUE(classify(scratch, {"libok.a"}).ok);
    EXPECT_TRUE(classify(scratch, {"game.dll"}, windows_x64).ok);
    const std::pair<std::string, std::string> cases[] = {
        {"libjunk.a", "error: lib_cpp requires a valid static or import archive: 'libjunk.a'"},
        {"libcut.a", "error: lib_cpp requires a valid static or import archive: 'libcut.a'"},
        {"libcoff.a", "error: lib_cpp requires a valid static or import archive: 'libcoff.a'"},
        {"libbadsize.a", "error: lib_cpp requires a valid static or import archive: 'libbadsize.a'"},
        {"libexe.so", "error: lib_cpp native shared library is invalid or does not match linux-x86_64: 'libexe.so'"},
        {"libarm.so", "error: lib_cpp native shared library is invalid or does not match linux-x86_64: 'libarm.so'"},
        {"game.dll", "error: lib_cpp native shared library is invalid or does not match linux-x86_64: 'game.dll'"},
        {"notes.txt", "error: unsupported lib_cpp input 'notes.txt'; use a header, C/C++ source, object, archive or "
                      "shared library"},
        {"libfoo.a.txt", "error: unsupported lib_cpp input 'libfoo.a.txt'; use a header, C/C++ source, object, "
                         "archive or shared library"},
    };
    for (const auto& [entry, message] : cases) {
        const Classified result = classify(scratch, {entry});
        EXPECT_FALSE(result.ok) << entry;
        EXPECT_EQ(result.error, message) << entry;
    }
    const Classified not_dll = classify(scratch, {"game.exe.dll"}, windows_x64);
    EXPECT_EQ(not_dll.error,
              "error: lib_cpp native shared library is invalid or does not match windows-x86_64: 'game.exe.dll'");
}

TEST(NativeLibraryInputs, RequestedPlugins) {
    ScratchDirectory scratch;
    const auto lib = scratch / "lib_linux";
    const std::pair<std::string, std::string> files[] = {
        {"alpha.zoqplugin.json", R"({"name": "Alpha", "library": "alpha.so", "header": "alpha.h", "include": "inc"})"},
        {"alpha.h", ""},
        {"inc/b.h", ""},
        {"inc/sub/a.h", ""},
        {"sdkish.zoqplugin.json", R"({"name": "sdkish", "library": "s.so", "header": "zoq.hpp", "include": "inc"})"},
        {"bare.zoqplugin.json", R"({"name": "bare", "library": "bare.so"})"},
        {"nohdr.zoqplugin.json", R"({"name": "nohdr", "library": "n.so", "header": "gone.h"})"},
        {"noinc.zoqplugin.json", R"({"name": "noinc", "library": "n.so", "header": "alpha.h", "include": "none"})"},
        {"linked.zoqplugin.json", R"({"name": "linked", "library": "l.so", "header": "alpha.h", "include": "linc"})"},
        {"linc/real.h", ""},
    };
    for (const auto& [name, text] : files) write_file(lib / name, text);
    std::filesystem::create_symlink(lib / "alpha.h", lib / "linc" / "alias.h");
    const std::vector<PluginManifest> manifests = read_plugin_manifests({lib});

    NativeLibraryInputs inputs;
    const Result<void> checked = check_requested_plugins({"alpha", "sdkish", "bare"}, manifests, inputs);
    ASSERT_TRUE(checked) << checked.error();
    EXPECT_EQ(inputs.plugin_include_text, "#pragma once\n#include \"alpha.h\"\n#include \"zoq.hpp\"\n");
    std::vector<std::string> staged;
    for (const PluginApiHeader& header : inputs.plugin_headers)
        staged.push_back(header.name + " <- " + header.source.lexically_relative(lib).string());
    EXPECT_THAT(staged, ElementsAre("alpha.h <- alpha.h", "b.h <- inc/b.h", "sub/a.h <- inc/sub/a.h"));

    NativeLibraryInputs none;
    EXPECT_TRUE(check_requested_plugins({}, manifests, none));
    EXPECT_EQ(none.plugin_include_text, "");

    const std::pair<std::string, std::string> failures[] = {
        {"missing", "error: plugin 'missing' has no integrated DLL or manifest in the ZOQ lib directory"},
        {"NOHDR", "error: plugin 'nohdr' declares missing API header 'gone.h'"},
        {"noinc", "error: plugin 'noinc' declares missing include folder 'none'"},
        {"linked", "error: plugin 'linked' include folder contains a link: " + (lib / "linc" / "alias.h").string()},
    };
    for (const auto& [plugin, message] : failures) {
        NativeLibraryInputs failed;
        const Result<void> refused = check_requested_plugins({"bare", plugin}, manifests, failed);
        ASSERT_FALSE(refused) << plugin;
        EXPECT_EQ(refused.error(), message);
    }
}

} // namespace
} // namespace ZOQ::Compiler
