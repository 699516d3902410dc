#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace ZOQ::Compiler {

// One plugin manifest ("<name>.zoqplugin.json"). The file names are bare
// names relative to folder; `symbols` holds the manifest's list, then the
// names its interface file declares (members as "Class.member").
struct PluginManifest {
    std::string name;
    std::string library;
    std::string header;
    std::string interface;
    std::string import_library;
    int32_t abi = 1;
    std::vector<std::string> aliases;
    std::vector<std::string> symbols;
    std::map<std::string, std::string> exports; // script name -> native symbol
    std::filesystem::path manifest_path;
    std::filesystem::path folder;
    std::string include;
};

// A script symbol that a plugin provides but the script did not request.
struct PluginUse {
    std::string plugin_name;
    std::string symbol;
};

// The manifests directly inside the folders that exist, the first of a name
// (ignoring case) kept, sorted by name ignoring case. Manifests that cannot be
// read or break a rule are left out.
std::vector<PluginManifest> read_plugin_manifests(const std::vector<std::filesystem::path>& folders);

// The record whose name or one of its aliases equals `name` ignoring case, or null.
const PluginManifest* find_plugin_manifest(const std::vector<PluginManifest>& manifests, const std::string& name);

// The records whose symbols hold `symbol` whole or as a member, ignoring case.
std::vector<const PluginManifest*> find_plugins_declaring_symbol(const std::vector<PluginManifest>& manifests,
                                                                 const std::string& symbol);

// The first symbol of each unrequested plugin that the script text uses.
std::vector<PluginUse> find_unrequested_plugin_uses(const std::vector<PluginManifest>& manifests,
                                                    const std::string& script_text,
                                                    const std::vector<std::string>& requested);

// The native symbol of a script name, also through its get_/set_ accessor, or "".
std::string exported_symbol_for(const PluginManifest& manifest, const std::string& script_name);

std::filesystem::path plugin_interface_path(const PluginManifest& manifest);

// Identifiers and the bytes ( ) , . : ; [ ] { } of a script text, without
// comments and literals.
std::vector<std::string> scan_source_tokens(const std::string& text);

// The classes and functions an interface file declares, in order, each once.
std::vector<std::string> scan_interface_names(const std::filesystem::path& path);

} // namespace ZOQ::Compiler
