/*
 * Finds settings files near a script and stacks them as read-only layers in the application's
 * configuration. Every layer goes through add_layer, which also records its path and priority in
 * settings_files. settings_file_holding later replays that record in lookup order to tell which
 * file a value came from, so a layer added any other way would be missed there.
 */
#include "driver/cli/script_configuration.h"

#include "driver/cli/zoq_application.h"

#include <Poco/Exception.h>
#include <Poco/File.h>
#include <Poco/JSON/JSONException.h>
#include <Poco/JSON/Parser.h>
#include <Poco/Path.h>
#include <Poco/String.h>
#include <Poco/Util/IniFileConfiguration.h>
#include <Poco/Util/JSONConfiguration.h>
#include <Poco/Util/PropertyFileConfiguration.h>
#include <Poco/Util/XMLConfiguration.h>

#include <algorithm>

#include <fstream>

#include <iostream>
#include <sys/stat.h>
#include <unistd.h>

namespace ZOQ::Compiler {

namespace {

// A lower number is consulted first, so a script's siblings win over a ".zoqrc", and both win over
// files loaded with priority 1.
constexpr int script_files_priority = -2;
constexpr int zoqrc_priority = -1;

// For /a/b/s.x this tries /a/b/.zoqrc, then /a/.zoqrc, and returns /.zoqrc untested once no folder
// is left to drop. The caller must therefore check that the result exists.
Poco::Path nearest_zoqrc(const std::string& script_path) {
    Poco::Path candidate(script_path);
    candidate.makeAbsolute();
    candidate.setFileName(".zoqrc");
    while (candidate.depth() > 0 && !Poco::File(candidate).exists()) candidate.popDirectory();
    return candidate;
}

void require_regular_file(const std::string& path) {
    struct stat status {};
    if (stat(path.c_str(), &status) != 0) throw Poco::FileNotFoundException(path);
    if (!S_ISREG(status.st_mode)) throw Poco::OpenFileException("not a file", path);
}

// Parses the file here rather than in JSONConfiguration, so that errors can name the path.
Poco::Util::AbstractConfiguration::Ptr load_json_settings(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw Poco::OpenFileException(path);
    Poco::Dynamic::Var parsed;
    try {
        parsed = Poco::JSON::Parser().parse(in);
    } catch (const Poco::JSON::JSONException& error) {
        throw Poco::SyntaxException(path + ": malformed JSON: " + error.message());
    }
    // A top-level array or number parses without error, but the extract below needs exactly an
    // object pointer.
    if (parsed.type() != typeid(Poco::JSON::Object::Ptr))
        throw Poco::SyntaxException(path + ": the settings must be a JSON object");
    return new Poco::Util::JSONConfiguration(parsed.extract<Poco::JSON::Object::Ptr>());
}

void add_layer(zoq_application& application, Poco::Util::AbstractConfiguration::Ptr layer, const std::string& path,
               int priority) {
    // The path doubles as the layer's name, by which settings_file_holding finds it again; false
    // keeps later writes out of the layer.
    application.config().add(layer, path, priority, false);
    application.settings_files.push_back({path, priority});
}

} // namespace

void load_settings_file(zoq_application& application, const std::string& path, int priority) {
    require_regular_file(path);
    // Lower-cased, so "A.JSON" counts as json too.
    const std::string extension = Poco::toLower(Poco::Path(path).getExtension());
    Poco::Util::AbstractConfiguration::Ptr layer;
    if (extension == "json")
        layer = load_json_settings(path);
    else if (extension == "ini")
        layer = new Poco::Util::IniFileConfiguration(path);
    else if (extension == "properties")
        layer = new Poco::Util::PropertyFileConfiguration(path);
    else if (extension == "xml")
        layer = new Poco::Util::XMLConfiguration(path);
    else
        throw Poco::InvalidArgumentException("Unsupported configuration file type", extension);
    add_layer(application, layer, path, priority);
}

std::string settings_file_holding(zoq_application& application, const std::string& key, const std::string& value) {
    // Consulted first: the lowest priority, among equals the newest.
    std::vector<zoq_application::SettingsFile> files(application.settings_files.rbegin(),
                                                     application.settings_files.rend());
    // The sort must be stable to keep the newest-first order among equals: loaded as ini (-2),
    // json (-2), .zoqrc (-1), the files are consulted as json, ini, .zoqrc.
    std::stable_sort(files.begin(), files.end(), [](const auto& a, const auto& b) { return a.priority < b.priority; });
    for (const zoq_application::SettingsFile& file : files) {
        const Poco::Util::AbstractConfiguration::Ptr layer = application.config().find(file.path);
        // The first layer with the key decides, since it hides the later ones. The comparison uses
        // the raw text, with ${...} references unexpanded.
        if (layer && layer->hasProperty(key)) return layer->getRawString(key) == value ? file.path : "";
    }
    return "";
}

std::string untrusted_file_reason(const std::string& path) {
    struct stat status {};
    if (stat(path.c_str(), &status) != 0) return ""; // reading it reports the problem
    if (status.st_mode & (S_IWGRP | S_IWOTH)) return "it is writable by group or others";
    // Files owned by root are accepted besides the user's own.
    if (status.st_uid != geteuid() && status.st_uid != 0) return "it is owned by another user";
    return "";
}

void load_script_configuration(zoq_application& application, const std::string& script_path) {
    if (!Poco::File(script_path).isFile()) throw Poco::Exception("Expected a file", script_path);

    // Equal priorities are consulted newest first: json before ini before properties.
    for (const char* extension : {"properties", "ini", "json"}) {
        Poco::Path sibling(script_path);
        sibling.setExtension(extension);
        if (Poco::File(sibling).exists()) load_settings_file(application, sibling.toString(), script_files_priority);
    }

    const Poco::Path zoqrc = nearest_zoqrc(script_path);
    if (!Poco::File(zoqrc).exists()) return;
    const std::string reason = untrusted_file_reason(zoqrc.toString());
    // An ignored file ends the search; a ".zoqrc" in a folder further up is not tried instead.
    if (!reason.empty()) {
        std::cerr << "warning: ignoring " << zoqrc.toString() << ": " << reason << "\n" << std::flush;
        return;
    }
    require_regular_file(zoqrc.toString());
    // Added directly because load_settings_file would take "zoqrc" for the extension and refuse
    // it.
    add_layer(application, new Poco::Util::IniFileConfiguration(zoqrc.toString()), zoqrc.toString(), zoqrc_priority);
}

} // namespace ZOQ::Compiler
