#pragma once

// The Java libraries of build.android_libraries: plain class archives as
// they are, Android archives (.aar) unpacked into the work folder.

#include "android_package/project_settings.h"

#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace ZOQ::Compiler::Android {

using NamedBytes = std::pair<std::string, std::string>;

struct LibraryInputs {
    std::vector<std::filesystem::path> jars;               // class path of javac, inputs of d8
    std::vector<std::string> packages;                     // of the .aar manifests: their R classes
    std::vector<std::filesystem::path> resource_folders;   // linked before the project's own
    std::map<std::string, std::vector<NamedBytes>> native; // ABI name: (file name, bytes) from jni/
    std::vector<NamedBytes> assets;                        // (name below assets/, bytes)
    std::string manifest_additions;                        // the .aar manifests' permissions
    std::string application_additions;                     // the content of their application elements
};

// The paths of the setting, split at "," and ";", trimmed, in order.
std::vector<std::filesystem::path> library_list(const ProjectSettingsFile& settings,
                                                const std::filesystem::path& script_folder);

// Takes in every library; `package_name` replaces "${applicationId}" in the
// .aar manifests. The n-th library (from 0) unpacks into work_dir/aar<n>.
Result<LibraryInputs> take_in_libraries(const std::vector<std::filesystem::path>& libraries,
                                        const std::filesystem::path& work_dir, const std::string& package_name);

} // namespace ZOQ::Compiler::Android
