#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "native/plugin_manifests.h"

namespace ZOQ::Compiler {

// The script interface file of one requested plugin, read whole.
struct PluginInterfaceFile {
    std::string plugin_name; // as its manifest writes it
    std::filesystem::path path;
    std::string text;
};

// The interface files of the requested plugins, each file once, in request
// order. A request that cannot be served appends an error text to `errors`
// (when given) and is skipped.
std::vector<PluginInterfaceFile> check_plugin_interfaces(const std::vector<PluginManifest>& manifests,
                                                         const std::vector<std::string>& requested,
                                                         std::vector<std::string>* errors = nullptr);

} // namespace ZOQ::Compiler
