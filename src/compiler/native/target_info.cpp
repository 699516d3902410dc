#include "native/target_info.h"

#include "base/ascii_case.h"

namespace ZOQ::Compiler {

namespace {

int32_t parse_arch_word(const std::string& word) {
    if (word == "x64" || word == "x86_64" || word == "amd64") return arch_x86_64;
    if (word == "arm64" || word == "aarch64") return arch_arm64;
    if (word == "arm" || word == "armv7" || word == "arm32") return arch_arm;
    return 0;
}

const char* arch_word(int32_t arch) {
    switch (arch) {
    case arch_x86:
        return "x86";
    case arch_x86_64:
        return "x86_64";
    case arch_arm:
        return "arm";
    case arch_arm64:
        return "arm64";
    default:
        return "unknown";
    }
}

const char* triple_arch(int32_t arch) {
    switch (arch) {
    case arch_x86:
        return "i686";
    case arch_arm:
        return "armv7";
    case arch_arm64:
        return "aarch64";
    default:
        return "x86_64";
    }
}

} // namespace

const char* target_os_word(int32_t os) {
    switch (os) {
    case os_windows:
        return "windows";
    case os_linux:
        return "linux";
    case os_mac:
        return "mac";
    case os_android:
        return "android";
    case os_ios:
        return "ios";
    default:
        return "unknown";
    }
}

TargetInfo parse_target_os(const std::string& platform) {
    const std::string word = lower_ascii(platform);
    if (word.empty() || word == "auto" || word == "linux") return host_target();
    if (word == "windows") return {os_windows, arch_x86_64, format_pe_coff, false};
    if (word == "mac" || word == "macos") return {os_mac, arch_arm64, format_mach_o, false};
    if (word == "android") return {os_android, arch_arm64, format_elf, false};
    if (word == "ios") return {os_ios, arch_arm64, format_mach_o, false};
    return {};
}

TargetInfo parse_target(const std::string& platform, const std::string& arch) {
    TargetInfo target = parse_target_os(platform);
    const std::string word = lower_ascii(arch);
    if (word.empty() || word == "auto") return target;
    if (!is_valid_target(target)) return {};
    target.arch = parse_arch_word(word);
    target.host = target.os == os_linux && target.arch == arch_x86_64;
    return target;
}

bool is_valid_target(const TargetInfo& target) { return target.os != 0 && target.arch != 0 && target.format != 0; }

TargetInfo host_target() { return {os_linux, arch_x86_64, format_elf, true}; }

std::string target_name(const TargetInfo& target) {
    return std::string(target_os_word(target.os)) + "-" + arch_word(target.arch);
}

std::string target_triple(const TargetInfo& target) {
    const std::string arch = triple_arch(target.arch);
    switch (target.os) {
    case os_windows:
        return arch + "-w64-mingw32";
    case os_linux:
        return arch + "-linux-gnu";
    case os_mac:
        return arch + "-apple-macos";
    case os_android:
        return target.arch == arch_arm ? "armv7a-linux-androideabi28" : arch + "-linux-android28";
    case os_ios:
        return arch + "-apple-ios";
    default:
        return arch + "-unknown-unknown";
    }
}

std::string target_lib_directory_name(const TargetInfo& target) {
    switch (target.os) {
    case os_windows:
        return target.arch == arch_arm64 ? "lib_windows_arm64" : "lib";
    case os_linux:
        return target.arch == arch_arm64 ? "lib_linux_arm64" : "lib_linux";
    case os_mac:
        return "lib_macos";
    case os_android:
        return "lib_android";
    case os_ios:
        return "lib_ios";
    default:
        return "lib_" + target_name(target);
    }
}

} // namespace ZOQ::Compiler
