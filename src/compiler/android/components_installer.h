#pragma once

// Installs what Android builds need into the components folder: the SDK
// platform of one API level, its build tools, the platform tools, a JDK 17
// and bundletool, each fetched with a digest check and replaced as a whole.

#include "android/component_downloads.h"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace ZOQ::Compiler::AndroidComponents {

// What the caller lends the installer; every callback may be empty.
struct Interface {
    std::function<bool(const std::string& title, const std::string& question, const std::vector<std::string>& entries,
                       int& index)>
        choose;
    std::function<bool(const std::string& title, const std::string& license)> accept_license;
    std::function<void(const std::string& message)> progress;
    // Present: listing mode, which lists the platforms and installs nothing.
    std::function<void(int32_t api_level, const std::string& licenses)> list_platform;
    int32_t api_level = 0; // 0: ask
    bool license_accepted = false;
};

// Where the components come from (scheme and host of each service).
struct ComponentSources {
    std::string repository_host = "https://dl.google.com";
    std::string catalogue_host = "https://api.adoptium.net";
    std::string bundletool_host = "https://github.com";
    std::string bundletool_sha256; // the digest published with release 1.18.3
    NetworkSettings network;
};

enum class InstallOutcome { installed, listed, cancelled };

// Listed: the listing mode ran. Cancelled: the user gave no choice or
// declined a licence (or the callback for the question is empty); nothing was
// downloaded then.
Result<InstallOutcome> install_android_components(const std::filesystem::path& components, const Interface& user,
                                                  const ComponentSources& sources);

} // namespace ZOQ::Compiler::AndroidComponents
