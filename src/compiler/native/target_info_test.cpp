#include "native/target_info.h"

#include <gtest/gtest.h>

namespace ZOQ::Compiler {
namespace {

TEST(TargetInfo, ParsesPlatformAndArchitectureWords) {
    struct Case {
        const char* platform;
        const char* arch;
        TargetInfo expected;
    };
    const Case cases[] = {
        {"", "", {os_linux, arch_x86_64, format_elf, true}},
        {"AUTO", "auto", {os_linux, arch_x86_64, format_elf, true}},
        {"Linux", "arm64", {os_linux, arch_arm64, format_elf, false}},
        {"linux", "AMD64", {os_linux, arch_x86_64, format_elf, true}},
        {"windows", "", {os_windows, arch_x86_64, format_pe_coff, false}},
        {"windows", "x86", {os_windows, 0, format_pe_coff, false}},
        {"windows", "aarch64", {os_windows, arch_arm64, format_pe_coff, false}},
        {"macos", "auto", {os_mac, arch_arm64, format_mach_o, false}},
        {"mac", "x86_64", {os_mac, arch_x86_64, format_mach_o, false}},
        {"android", "armv7", {os_android, arch_arm, format_elf, false}},
        {"ios", "", {os_ios, arch_arm64, format_mach_o, false}},
        {" linux", "", {}},
        {"win", "x64", {}},
        {"linux", "x64 ", {os_linux, 0, format_elf, false}},
    };
    for (const Case& c : cases) EXPECT_EQ(parse_target(c.platform, c.arch), c.expected) << c.platform << "/" << c.arch;
    EXPECT_FALSE(is_valid_target(parse_target("windows", "x86")));
    EXPECT_TRUE(is_valid_target(parse_target("mac", "x86_64")));
}

TEST(TargetInfo, DerivesNamesTriplesAndLibraryFolders) {
    struct Case {
        TargetInfo target;
        const char* name;
        const char* triple;
        const char* folder;
    };
    const Case cases[] = {
        {host_target(), "linux-x86_64", "x86_64-linux-gnu", "lib_linux"},
        {{os_linux, arch_arm64, format_elf, false}, "linux-arm64", "aarch64-linux-gnu", "lib_linux_arm64"},
        {{os_windows, arch_x86_64, format_pe_coff, false}, "windows-x86_64", "x86_64-w64-mingw32", "lib"},
        {{os_windows, arch_arm64, format_pe_coff, false}, "windows-arm64", "aarch64-w64-mingw32", "lib_windows_arm64"},
        {{os_android, arch_arm64, format_elf, false}, "android-arm64", "aarch64-linux-android28", "lib_android"},
        {{os_android, arch_arm, format_elf, false}, "android-arm", "armv7a-linux-androideabi28", "lib_android"},
        {{os_mac, arch_arm64, format_mach_o, false}, "mac-arm64", "aarch64-apple-macos", "lib_macos"},
        {{os_ios, arch_arm64, format_mach_o, false}, "ios-arm64", "aarch64-apple-ios", "lib_ios"},
        {{0, arch_x86_64, 0, false}, "unknown-x86_64", "x86_64-unknown-unknown", "lib_unknown-x86_64"},
        {{os_windows, arch_x86, format_pe_coff, false}, "windows-x86", "i686-w64-mingw32", "lib"},
        {{os_linux, 9, format_elf, false}, "linux-unknown", "x86_64-linux-gnu", "lib_linux"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(target_name(c.target), c.name);
        EXPECT_EQ(target_triple(c.target), c.triple) << c.name;
        EXPECT_EQ(target_lib_directory_name(c.target), c.folder) << c.name;
    }
}

} // namespace
} // namespace ZOQ::Compiler
