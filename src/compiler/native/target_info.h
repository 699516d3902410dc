#pragma once

#include <cstdint>
#include <string>

namespace ZOQ::Compiler {

// The one target of a build: operating system, architecture, object format.
// 0 in any of the first three fields means none.
struct TargetInfo {
    int32_t os = 0;     // 1 windows, 2 linux, 3 mac, 4 android, 5 ios
    int32_t arch = 0;   // 1 x86, 2 x86_64, 3 arm, 4 arm64
    int32_t format = 0; // 1 pe-coff, 2 elf, 3 mach-o
    bool host = false;  // the machine the tool runs on (Linux x86-64)

    bool operator==(const TargetInfo&) const = default;
};

enum TargetOs : int32_t { os_windows = 1, os_linux = 2, os_mac = 3, os_android = 4, os_ios = 5 };
enum TargetArch : int32_t { arch_x86 = 1, arch_x86_64 = 2, arch_arm = 3, arch_arm64 = 4 };
enum TargetFormat : int32_t { format_pe_coff = 1, format_elf = 2, format_mach_o = 3 };

TargetInfo parse_target_os(const std::string& platform);
TargetInfo parse_target(const std::string& platform, const std::string& arch);
bool is_valid_target(const TargetInfo& target);
TargetInfo host_target();
std::string target_name(const TargetInfo& target);
// "windows", "linux", "mac", "android", "ios", or "unknown".
const char* target_os_word(int32_t os);
std::string target_triple(const TargetInfo& target);
std::string target_lib_directory_name(const TargetInfo& target);

} // namespace ZOQ::Compiler
