#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace ZOQ::Compiler {

// One plugin manifest ("<name>.zoqplugin.json"): the fields that the native
// build reads. The names are bare file names relative to folder.
struct PluginManifest {
    std::string name;
    std::string library;
    std::string header;
    std::string include;
    std::filesystem::path manifest_path;
    std::filesystem::path folder;
};

// The manifests directly inside the folders that exist, the first of a name
// (ignoring case) kept, sorted by name ignoring case. Manifests that cannot be
// read or break a rule are left out.
std::vector<PluginManifest> read_plugin_manifests(const std::vector<std::filesystem::path>& folders);

// The record whose name equals the given one ignoring case, or null.
const PluginManifest* find_plugin_manifest(const std::vector<PluginManifest>& manifests, const std::string& name);

} // namespace ZOQ::Compiler
