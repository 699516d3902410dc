#pragma once

#include "android_package/android_manifest.h"
#include "android_package/binary_xml.h"
#include "android_package/resource_table.h"
#include "android_package/zip_archive.h"

#include <cstdio>
#include <string>

namespace ZOQ::Compiler::Android {

struct CommandOutput {
    int status;
    std::string text;
};

// Runs a shell command line of the test's own making; stdout and stderr.
inline CommandOutput run_command(const std::string& command) {
    CommandOutput output{-1, ""};
    FILE* pipe = ::popen((command + " 2>&1 </dev/null").c_str(), "r");
    if (!pipe) return output;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.text.append(buffer, n);
    output.status = ::pclose(pipe);
    return output;
}

inline bool tool_available(const std::string& name) { return run_command("command -v " + name).status == 0; }

inline uint32_t u32_at(const std::string& bytes, size_t at) {
    uint32_t value = 0;
    for (size_t i = 0; i < 4; ++i) value |= uint32_t(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
    return value;
}

// The entries of a small package as the builder lays them out.
inline std::vector<ZipEntry> sample_package_entries(bool debug) {
    ManifestSettings settings;
    settings.version_code = 7;
    settings.version_name = "1.2";
    settings.package_name = "com.example.game";
    settings.application_name = "Game \"One\" & <Two>";
    settings.debug = debug;
    settings.has_icon = true;
    settings.permissions = "CAMERA";
    return {
        {"AndroidManifest.xml", binary_xml(generated_manifest(settings))},
        {"resources.arsc", encode_resource_table("com.example.game", "res/drawable/icon.png"), true, 4},
        {"res/drawable/icon.png", std::string("\x89PNG fake icon"), true, 4},
        {"lib/arm64-v8a/libmain.so", std::string(5000, '\x7f'), true, 16384},
        {"assets/data.dat", std::string(3000, 'a')},
        {"classes.dex", "dex\n035"},
    };
}

} // namespace ZOQ::Compiler::Android
