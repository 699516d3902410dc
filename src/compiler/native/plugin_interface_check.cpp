/*
 * Resolves each requested name to a manifest and reads that manifest's interface file whole into
 * memory. Failures go to the optional error list and the loop moves on, so one bad request does
 * not cost the results of the others. A plugin that declares no interface is passed over without
 * an error.
 */
#include "native/plugin_interface_check.h"

#include <fstream>
#include <iterator>
#include <set>

namespace ZOQ::Compiler {

std::vector<PluginInterfaceFile> check_plugin_interfaces(const std::vector<PluginManifest>& manifests,
                                                         const std::vector<std::string>& requested,
                                                         std::vector<std::string>* errors) {
    const auto report = [&](std::string text) {
        if (errors) errors->push_back(std::move(text));
    };
    std::vector<PluginInterfaceFile> result;
    std::set<std::string> keys;
    for (const std::string& name : requested) {
        const PluginManifest* manifest = find_plugin_manifest(manifests, name);
        if (!manifest) {
            report("plugin '" + name + "' has no matching manifest");
            continue;
        }
        if (manifest->interface.empty()) continue;
        const std::filesystem::path path = plugin_interface_path(*manifest);
        // The key is stored before the file is opened, so a second request for the same path, by
        // alias or through another manifest, neither reads it again nor repeats its error.
        if (!keys.insert(path.lexically_normal().generic_string()).second) continue;
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            report("plugin '" + manifest->name + "' declares missing interface '" + manifest->interface + "'");
            continue;
        }
        std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        if (in.bad()) {
            report("unable to read interface for plugin '" + manifest->name + "'");
            continue;
        }
        result.push_back({manifest->name, path, std::move(text)});
    }
    return result;
}

} // namespace ZOQ::Compiler
