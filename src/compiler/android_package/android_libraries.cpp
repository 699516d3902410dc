/*
 * Turns the libraries named in the project settings into inputs for the later build steps.
 * library_list reads the paths and take_in_libraries goes through them in order: a .jar is passed
 * on by its path, while an .aar is opened and its entries are sorted by name into files below the
 * work folder, bytes kept in memory, or pieces of manifest text. Everything is collected in one
 * LibraryInputs, so list order decides the order of the results. The first library that cannot be
 * taken in ends the run with a failure.
 */
#include "android_package/android_libraries.h"

#include "android/jar_archive.h"

#include <algorithm>
#include <fstream>
#include <regex>
#include <sstream>

namespace ZOQ::Compiler::Android {

namespace fs = std::filesystem;

namespace {

std::string lower(std::string text) {
    // The cast matters because std::tolower is undefined for negative char values.
    for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool starts_with(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

Result<void> write_unpacked(const fs::path& path, const std::string& bytes) {
    std::error_code error;
    // The error is not looked at here: without the folder, opening the file fails and is reported
    // below.
    fs::create_directories(path.parent_path(), error);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    // Flushing brings out write errors that the stream's destructor would swallow.
    if (!(out << bytes) || !out.flush()) return fail("unable to write " + path.string());
    return {};
}

void replace_all(std::string& text, const std::string& from, const std::string& to) {
    // The search goes on behind the inserted text, so a replacement that contains the pattern
    // cannot loop forever.
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// The package, permissions and application content of an .aar manifest.
void take_manifest(std::string text, const std::string& package_name, LibraryInputs& inputs) {
    static const std::regex package(R"re(<manifest[^>]*\spackage="([^"]+)")re");
    static const std::regex tools_attribute(R"re(\s+tools:[A-Za-z]+="[^"]*")re");
    static const std::regex tools_namespace(R"re(\s+xmlns:tools="[^"]*")re");
    static const std::regex permission("<uses-permission[^>]*/>");
    // Done before anything is cut out, so that permissions and application content both carry the
    // real package name.
    replace_all(text, "${applicationId}", package_name);
    std::smatch found;
    // The match refers into text, so the name has to be copied out before text is reassigned
    // below.
    if (std::regex_search(text, found, package)) inputs.packages.push_back(found[1]);
    // The pieces taken out leave the manifest element that declares the tools prefix, so
    // attributes using it would have an undeclared namespace.
    text = std::regex_replace(std::regex_replace(text, tools_attribute, ""), tools_namespace, "");
    for (std::sregex_iterator it(text.begin(), text.end(), permission), end; it != end; ++it)
        inputs.manifest_additions += "\n" + it->str();
    size_t application = text.find("<application");
    if (application == std::string::npos) return;
    // A self-closing application element, or one without a closing tag, has no content to take,
    // and the library is still accepted.
    size_t open_end = text.find('>', application), close = text.rfind("</application>");
    if (open_end == std::string::npos || close == std::string::npos || open_end >= close || text[open_end - 1] == '/')
        return;
    inputs.application_additions += "\n" + text.substr(open_end + 1, close - open_end - 1);
}

Result<void> take_entry(const std::string& name, std::string bytes, const fs::path& root, LibraryInputs& inputs) {
    if (name == "classes.jar" || (starts_with(name, "libs/") && lower(name).ends_with(".jar"))) {
        // The entry's path is kept below jars/, so classes.jar and libs/classes.jar do not
        // overwrite each other.
        Result<void> written = write_unpacked(root / "jars" / name, bytes);
        if (written) inputs.jars.push_back(root / "jars" / name);
        return written;
    }
    if (starts_with(name, "res/")) return write_unpacked(root / name, bytes);
    if (starts_with(name, "jni/")) {
        // The search starts behind "jni/". For "jni/arm64-v8a/libfoo.so" the slash is at 13, which
        // gives the key "arm64-v8a" and the name "libfoo.so". A file directly in jni/ has no such
        // slash and is dropped.
        size_t slash = name.find('/', 4);
        if (slash != std::string::npos)
            inputs.native[name.substr(4, slash - 4)].emplace_back(name.substr(slash + 1), std::move(bytes));
    } else if (starts_with(name, "assets/")) {
        inputs.assets.emplace_back(name.substr(7), std::move(bytes));
    }
    return {};
}

Result<void> take_archive(const fs::path& path, const fs::path& root, const std::string& package_name,
                          LibraryInputs& inputs) {
    const std::string unreadable = "unable to read the Android library " + path.string();
    JarArchive archive;
    try {
        if (!open_jar(archive, path)) return fail(unreadable);
        for (const auto& [name, entry] : archive.entries) {
            // Folder entries hold no data, and a name with ".." could be written outside the
            // library's own folder.
            if (name.empty() || name.back() == '/' || name.find("..") != std::string::npos) continue;
            if (name != "AndroidManifest.xml" && name != "classes.jar" && !starts_with(name, "libs/") &&
                !starts_with(name, "res/") && !starts_with(name, "jni/") && !starts_with(name, "assets/"))
                continue; // never read
            std::string bytes;
            if (!read_jar_entry(archive, name, bytes)) return fail(unreadable);
            if (name == "AndroidManifest.xml") {
                take_manifest(std::move(bytes), package_name, inputs);
                continue;
            }
            Result<void> taken = take_entry(name, std::move(bytes), root, inputs);
            if (!taken) return taken;
        }
    } catch (const std::exception&) {
        // Exceptions from reading or unpacking become the same failure as an archive that does not
        // open, so callers deal with results only.
        return fail(unreadable);
    }
    std::error_code error;
    // Listed once per archive, and only if the folder exists.
    if (fs::is_directory(root / "res", error)) inputs.resource_folders.push_back(root / "res");
    return {};
}

} // namespace

std::vector<fs::path> library_list(const ProjectSettingsFile& settings, const fs::path& script_folder) {
    std::string list = setting_or_default(settings, "build.android_libraries", "");
    std::replace(list.begin(), list.end(), ';', ',');
    std::vector<fs::path> paths;
    std::istringstream items(list);
    for (std::string item; std::getline(items, item, ',');) {
        size_t begin = item.find_first_not_of(" \t");
        // An empty item or one of blanks only is skipped, so a trailing comma does no harm.
        if (begin == std::string::npos) continue;
        paths.push_back(
            resolve_path_setting(script_folder, item.substr(begin, item.find_last_not_of(" \t") - begin + 1)));
    }
    return paths;
}

Result<LibraryInputs> take_in_libraries(const std::vector<fs::path>& libraries, const fs::path& work_dir,
                                        const std::string& package_name) {
    LibraryInputs inputs;
    for (size_t i = 0; i < libraries.size(); ++i) {
        const fs::path& path = libraries[i];
        // Lowercased for the comparison only, so "X.AAR" is accepted and the path keeps its
        // spelling.
        std::string extension = lower(path.extension().string());
        if (extension != ".jar" && extension != ".aar")
            return fail("build.android_libraries accepts .jar and .aar files: " + path.string());
        std::error_code error;
        if (extension == ".jar") {
            if (!fs::is_regular_file(path, error))
                return fail("the Android library " + path.string() + " was not found");
            inputs.jars.push_back(path);
            continue;
        }
        // The index counts plain jars too. It gives each archive its own folder, so equal entry
        // names in two libraries do not collide.
        Result<void> taken = take_archive(path, work_dir / ("aar" + std::to_string(i)), package_name, inputs);
        if (!taken) return fail(taken.error());
    }
    return inputs;
}

} // namespace ZOQ::Compiler::Android
