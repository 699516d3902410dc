#include "native/plugin_manifests.h"

#include "base/ascii_case.h"

#include <Poco/JSON/Parser.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <set>

namespace ZOQ::Compiler {

namespace fs = std::filesystem;

namespace {

bool is_manifest_name(const fs::path& path) {
    const std::string name = lower_ascii(path.filename().string());
    return path.extension() == ".zoqplugin" || (name.size() >= 16 && name.ends_with(".zoqplugin.json"));
}

bool bare_or_empty(const std::string& name) {
    return name.empty() || (name.find('/') == std::string::npos && name != "." && name != "..");
}

std::string text_of(const Poco::JSON::Object& object, const std::string& key) {
    if (!object.has(key) || object.isNull(key)) return "";
    try {
        return object.get(key).convert<std::string>();
    } catch (const Poco::Exception&) {
        return "";
    }
}

// 1 when absent or without an integer form.
bool version_one(const Poco::JSON::Object& object, const std::string& key) {
    if (!object.has(key) || object.isNull(key)) return true;
    try {
        return object.get(key).convert<int>() == 1;
    } catch (const Poco::Exception&) {
        return true;
    }
}

bool read_manifest(const fs::path& path, PluginManifest& manifest) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    try {
        Poco::JSON::Parser parser;
        const Poco::JSON::Object::Ptr object = parser.parse(text).extract<Poco::JSON::Object::Ptr>();
        manifest.name = text_of(*object, "name");
        manifest.library = text_of(*object, "library");
        manifest.header = text_of(*object, "header");
        manifest.include = text_of(*object, "include");
        manifest.manifest_path = path;
        manifest.folder = path.parent_path();
        return version_one(*object, "schema") && version_one(*object, "abi") && !manifest.name.empty() &&
               !manifest.library.empty() && bare_or_empty(manifest.library) && bare_or_empty(manifest.header) &&
               bare_or_empty(manifest.include);
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace

std::vector<PluginManifest> read_plugin_manifests(const std::vector<fs::path>& folders) {
    std::vector<PluginManifest> manifests;
    std::set<std::string> seen, taken;
    for (const fs::path& folder : folders) {
        std::error_code error;
        if (!fs::is_directory(folder, error)) continue;
        for (fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, error), end;
             !error && it != end; it.increment(error)) {
            const fs::path& path = it->path();
            if (!it->is_regular_file(error) || !is_manifest_name(path) ||
                !seen.insert(lower_ascii(path.lexically_normal().string())).second)
                continue;
            PluginManifest manifest;
            if (read_manifest(path, manifest) && taken.insert(lower_ascii(manifest.name)).second)
                manifests.push_back(std::move(manifest));
        }
    }
    std::stable_sort(manifests.begin(), manifests.end(), [](const PluginManifest& a, const PluginManifest& b) {
        return lower_ascii(a.name) < lower_ascii(b.name);
    });
    return manifests;
}

const PluginManifest* find_plugin_manifest(const std::vector<PluginManifest>& manifests, const std::string& name) {
    const std::string wanted = lower_ascii(name);
    for (const PluginManifest& manifest : manifests)
        if (lower_ascii(manifest.name) == wanted) return &manifest;
    return nullptr;
}

} // namespace ZOQ::Compiler
