#pragma once

#include "android_package/zip_archive.h"

#include <filesystem>
#include <string>
#include <vector>

namespace ZOQ::Compiler::Android {

struct BundleTools {
    std::filesystem::path sdk_folder;  // build-tools/<version>/aapt2, bundletool/bundletool.jar
    std::filesystem::path jdk_folder;  // bin/java, bin/jarsigner
    std::filesystem::path work_folder; // binary.apk, proto.apk, base.zip
};

// The base module of the bundle: the manifest and resources.pb of aapt2's
// proto package, then the APK's dex files under "dex/" and its lib/, assets/
// and res/ entries.
std::vector<ZipEntry> base_module_entries(const std::string& proto_manifest, const std::string* proto_resources,
                                          const std::vector<ZipEntry>& apk_entries);

// Writes the release ".aab" from the APK's entries and signs it with the
// keystore (alias "game"); the password reaches jarsigner only through its
// environment.
Result<void> build_app_bundle(const BundleTools& tools, const std::vector<ZipEntry>& apk_entries,
                              const std::filesystem::path& keystore, const std::string& password,
                              const std::filesystem::path& bundle_path);

} // namespace ZOQ::Compiler::Android
