/*
 * Helpers shared by the Android packaging tests: running shell commands, reading binary fields,
 * building sample package entries and setting up a small SDK folder. The tool checks and the SDK
 * setup go through run_command, so they depend on what is installed on the machine.
 * make_bundle_sdk lays out a folder in which the stub takes the place of the real bundletool,
 * while aapt2 is a copy of the Debian one.
 */
#pragma once

#include "android_package/android_manifest.h"
#include "android_package/binary_xml.h"
#include "android_package/resource_table.h"
#include "android_package/zip_archive.h"

#include "support/test_files.h"

#include <cstdio>
#include <filesystem>
#include <string>

namespace ZOQ::Compiler::Android {

// The status is -1 if the pipe could not be opened, otherwise the raw wait status from pclose and
// not the exit code: on Linux, exit code 2 appears as 512. Comparing with 0 tests for a clean
// exit.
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
    // Reads to end of file before pclose, so a command with much output is not left blocked or cut
    // off; append with a length keeps zero bytes.
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.text.append(buffer, n);
    output.status = ::pclose(pipe);
    return output;
}

inline bool tool_available(const std::string& name) { return run_command("command -v " + name).status == 0; }

// Reads four bytes as little-endian: 01 02 00 00 gives 0x0201, or 513. The cast to unsigned char
// stops bytes from 0x80 up from being sign-extended into the higher bits. The caller must make
// sure that at + 3 is inside the string.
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
    // Quotes, an ampersand and angle brackets are characters that XML text would need to escape.
    settings.application_name = "Game \"One\" & <Two>";
    settings.debug = debug;
    // The manifest then refers to the icon resource, so the list below must keep resources.arsc
    // and the PNG entry it names.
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

inline constexpr char debian_aapt2[] = "/usr/lib/android-sdk/build-tools/debian/aapt2";

// Stands in for bundletool: checks its arguments and writes the modules'
// entries under "base/" beside an empty BundleConfig.pb.
inline constexpr char stub_bundletool[] = R"(
import java.io.*;
import java.util.zip.*;
public class StubBundletool {
    public static void main(String[] args) throws Exception {
        String modules = null, output = null;
        for (String a : args) {
            if (a.startsWith("--modules=")) modules = a.substring(10);
            if (a.startsWith("--output=")) output = a.substring(9);
        }
        if (args.length != 3 || !args[0].equals("build-bundle") || modules == null || output == null) {
            System.err.println("unexpected arguments: " + String.join(" ", args));
            System.exit(2);
        }
        try (ZipInputStream in = new ZipInputStream(new FileInputStream(modules));
             ZipOutputStream out = new ZipOutputStream(new FileOutputStream(output))) {
            out.putNextEntry(new ZipEntry("BundleConfig.pb"));
            out.closeEntry();
            for (ZipEntry e; (e = in.getNextEntry()) != null;) {
                out.putNextEntry(new ZipEntry("base/" + e.getName()));
                in.transferTo(out);
                out.closeEntry();
            }
        }
    }
}
)";

// Resolves symbolic links and goes up two levels, so /usr/lib/jvm/x/bin/javac gives
// /usr/lib/jvm/x. The result is an empty path when javac is not found.
inline std::filesystem::path jdk_folder() {
    CommandOutput javac = run_command("readlink -f \"$(command -v javac)\"");
    if (javac.status != 0 || javac.text.empty()) return {};
    return std::filesystem::path(javac.text.substr(0, javac.text.find('\n'))).parent_path().parent_path();
}

// An SDK folder with Debian's aapt2 and the stub bundletool, compiled in
// `scratch_folder`.
inline Result<void> make_bundle_sdk(const std::filesystem::path& sdk, const std::filesystem::path& scratch_folder) {
    // The filesystem calls here are the throwing overloads: a missing aapt2, or one already copied
    // into this SDK folder, raises an exception instead of returning a failed Result.
    std::filesystem::create_directories(sdk / "build-tools/35.0.0");
    std::filesystem::create_directories(sdk / "bundletool");
    // A real copy is needed, because find_aapt2 does not accept a symbolic link.
    std::filesystem::copy_file(debian_aapt2, sdk / "build-tools/35.0.0/aapt2");
    write_file(scratch_folder / "StubBundletool.java", stub_bundletool);
    // In "cfe" the letters f and e take their values in that order: first the jar's path, then the
    // main class, which lets the jar run with java -jar.
    CommandOutput built =
        run_command("cd " + scratch_folder.string() + " && javac StubBundletool.java && jar cfe " +
                    (sdk / "bundletool/bundletool.jar").string() + " StubBundletool StubBundletool.class");
    if (built.status != 0) return fail(built.text);
    return {};
}

} // namespace ZOQ::Compiler::Android
