#pragma once

// Turns the per-ABI libmain.so of an Android build into a signed APK and, in
// release builds, a signed App Bundle.

#include "android_package/project_settings.h"

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace ZOQ::Compiler::Android {

struct PackageRequest {
    std::filesystem::path script_path; // its folder resolves relative settings; stem + ".ini" holds them
    std::vector<std::pair<std::string, std::filesystem::path>> native_libraries; // (ABI, libmain.so), build ABI first
    std::filesystem::path target_dir;                                            // java/classes.dex of the engine
    std::filesystem::path library_dir;                                           // lib_android: one folder per ABI
    std::vector<std::string> plugin_libraries;
    std::filesystem::path apk_path;
    std::filesystem::path work_dir;
    std::filesystem::path sdk_dir;
    std::filesystem::path jdk_dir;
    std::filesystem::path user_settings_dir; // where the debug identity is kept
    bool debug = false;
    std::vector<std::pair<std::string, std::filesystem::path>> assets;
    std::vector<std::pair<std::string, std::string>> generated_assets; // the embedded-pack index
    AskSetting ask;
    AskIcon ask_icon;
    std::function<void(const std::string&)> notify;
    std::function<void(const std::string&)> warn;
    // Writes an output through `write` (given the path to write) and gives it
    // its final name only once complete; by default it is written in place.
    std::function<Result<void>(const std::filesystem::path&,
                               const std::function<Result<void>(const std::filesystem::path&)>&)>
        write_output;
};

// Appends the APK, then in release builds the bundle, to `outputs` as each
// is written.
Result<void> build_package(const PackageRequest& request, std::vector<std::filesystem::path>& outputs);

} // namespace ZOQ::Compiler::Android
