/*
 * Packs a compiled program with its libraries, assets and project settings into a signed APK and,
 * for release builds, a signed app bundle. `build_package` gathers the contents as zip entries in
 * memory: manifest, resources and code first, then native libraries and assets. A plain project
 * gets its manifest from the built-in encoder and the ready-made dex as it is; other projects go
 * through aapt2, javac or d8, which exchange files in the work folder. The signing key is opened
 * once the entries have been packed, and the same entries serve both outputs.
 */
#include "android_package/build_package.h"

#include "android/jar_archive.h"
#include "android/java_subclasses.h"
#include "android_package/android_libraries.h"
#include "android_package/android_manifest.h"
#include "android_package/android_tools.h"
#include "android_package/apk_signer.h"
#include "android_package/app_bundle.h"
#include "android_package/binary_xml.h"
#include "android_package/elf_needed.h"
#include "android_package/manifest_merge.h"
#include "android_package/resource_table.h"
#include "base/file_contents.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>

namespace ZOQ::Compiler::Android {

namespace fs = std::filesystem;

namespace {

// Libraries that the Android system provides. A needed library listed here is neither searched for
// nor packed; one that is not listed must be in the library folder, or the build fails.
const std::set<std::string>& system_libraries() {
    static const std::set<std::string> names = {"libc.so",
                                                "libm.so",
                                                "libdl.so",
                                                "liblog.so",
                                                "libandroid.so",
                                                "libOpenSLES.so",
                                                "libGLESv1_CM.so",
                                                "libGLESv2.so",
                                                "libGLESv3.so",
                                                "libEGL.so",
                                                "libz.so",
                                                "libaaudio.so",
                                                "libvulkan.so",
                                                "libjnigraphics.so",
                                                "libmediandk.so",
                                                "libcamera2ndk.so",
                                                "libnativewindow.so",
                                                "libsync.so"};
    return names;
}

// Searched for in the bytes of the program: where this text occurs, libphonon.so is packed as
// well, whether or not the program's list of needed libraries names it.
constexpr char steam_audio_tag[] = "ZOQ-STEAM-AUDIO-LIBRARY-REQUIRED";

// Drops the reason of a read error. Callers either word their own message or, like the loop over
// the dex files, take a missing file as the end of a series.
std::optional<std::string> read_whole(const fs::path& path) {
    Result<std::string> bytes = read_file_contents(path, "unable to read");
    if (!bytes) return std::nullopt;
    return std::move(*bytes);
}

// The first bytes of each image format an icon may have.
bool has_image_signature(const std::string& extension, const std::string& bytes) {
    if (extension == ".png") return bytes.starts_with("\x89PNG\r\n\x1a\n");
    if (extension == ".jpg") return bytes.starts_with("\xff\xd8\xff");
    // Bytes 4 to 7 of a RIFF file hold its length and differ between images, so the test compares
    // bytes 0 to 3 and 8 to 11. The size test comes first because `compare` throws when its start
    // lies beyond the end.
    return bytes.size() >= 12 && bytes.starts_with("RIFF") && bytes.compare(8, 4, "WEBP") == 0;
}

struct IconFile {
    std::string entry_name; // empty: no icon
    std::string bytes;
};

// An empty setting is no error and gives an icon without a name, which later steps read as "no
// icon". The name in the package does not depend on the file's own: "Logo.JPEG" becomes
// "res/drawable/icon.jpg".
Result<IconFile> read_icon(const fs::path& script_folder, const std::string& setting) {
    if (setting.empty()) return IconFile{};
    fs::path path = resolve_path_setting(script_folder, setting);
    std::string extension = path.extension().string();
    // `tolower` is undefined for negative values other than EOF, which a plain char above 127 can
    // be, hence the cast.
    for (char& c : extension) c = char(std::tolower(static_cast<unsigned char>(c)));
    if (extension == ".jpeg") extension = ".jpg";
    if (extension != ".png" && extension != ".jpg" && extension != ".webp")
        return fail("the Android icon must be a PNG, JPEG or WebP image: " + path.string());
    Result<std::string> bytes = read_file_contents(path, "unable to read the Android icon");
    if (!bytes) return fail(bytes.error());
    // A file renamed to another image extension is caught here, before its bytes get into the
    // package.
    if (!has_image_signature(extension, *bytes))
        return fail("the Android icon " + path.string() + " is not a " +
                    (extension == ".png"   ? "PNG"
                     : extension == ".jpg" ? "JPEG"
                                           : "WebP") +
                    " image");
    return IconFile{"res/drawable/icon" + extension, std::move(*bytes)};
}

// The android.jar of the platform folder whose name sorts last.
fs::path find_platform_jar(const fs::path& sdk) {
    fs::path chosen;
    std::error_code error;
    // `chosen` is the path of a jar, so its parent folder supplies the name to compare:
    // "android-35" replaces "android-34". A folder without an android.jar is passed over, and a
    // missing "platforms" folder leaves the result empty.
    for (fs::directory_iterator it(sdk / "platforms", error), end; !error && it != end; it.increment(error))
        if (fs::is_regular_file(it->path() / "android.jar") &&
            (chosen.empty() || it->path().filename().string() > chosen.parent_path().filename().string()))
            chosen = it->path() / "android.jar";
    return chosen;
}

struct AndroidComponents {
    fs::path build_tools;
    fs::path android_jar;
};

// Both searches report "not found" as an empty path. Testing them together with java gives one
// message about the installation before any tool is started.
Result<AndroidComponents> locate_components(const PackageRequest& request) {
    AndroidComponents found{find_aapt2(request.sdk_dir), find_platform_jar(request.sdk_dir)};
    std::error_code error;
    if (found.build_tools.empty() || found.android_jar.empty() ||
        !fs::is_regular_file(request.jdk_dir / "bin" / "java", error))
        return fail("Android manifests, resources and libraries need the Android components (SDK platform, build "
                    "tools and JDK); install them with zoq --android-components");
    return found;
}

// Runs a build tool in the work folder; a failure carries what it printed.
Result<void> run_step(const fs::path& program, const std::vector<std::string>& arguments, const PackageRequest& request,
                      const std::string& failure) {
    // The work folder is both the working directory and the place for temporary files, so it must
    // exist before a step runs; `add_code_entries` creates it.
    std::string work = request.work_dir.string();
    Result<ToolRun> run =
        run_tool(program.string(), arguments, work,
                 {{"JAVA_HOME", request.jdk_dir.string()}, {"TEMP", work}, {"TMP", work}, {"TMPDIR", work}});
    if (!run) return fail(failure + run.error());
    if (!run->succeeded) return fail(failure + run->output);
    return {};
}

// Every file with this extension anywhere under `folder`.
std::vector<fs::path> files_below(const fs::path& folder, const std::string& extension) {
    std::vector<fs::path> found;
    std::error_code error;
    // The error code makes a missing folder yield an empty list instead of an exception.
    // `compile_java` then has no sources and does nothing.
    for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        if (it->is_regular_file(error) && it->path().extension() == extension) found.push_back(it->path());
    return found;
}

// javac over `sources` into `output` (skipped without sources); the class
// files join `class_files`.
Result<void> compile_java(const PackageRequest& request, const std::vector<fs::path>& sources,
                          const std::string& class_path, const fs::path& output, const std::string& failure,
                          std::vector<fs::path>& class_files) {
    if (sources.empty()) return {};
    fs::create_directories(output);
    // The sources are compiled as Java 11 whatever the version of the JDK. "-Xlint:-options"
    // silences the warning that a newer javac gives about such an older source level.
    std::vector<std::string> arguments = {"-encoding",  "UTF-8",    "-source", "11",
                                          "-target",    "11",       "-nowarn", "-Xlint:-options",
                                          "-classpath", class_path, "-d",      output.string()};
    for (const fs::path& source : sources) arguments.push_back(source.string());
    Result<void> compiled = run_step(request.jdk_dir / "bin" / "javac", arguments, request, failure);
    if (!compiled) return compiled;
    // The output folder is walked because class files cannot be derived from the source names: one
    // source may yield several through nested classes, and packages become subfolders.
    for (fs::path& file : files_below(output, ".class")) class_files.push_back(std::move(file));
    return {};
}

// The generated subclasses of build.android_subclasses, compiled.
Result<void> compile_subclasses(const PackageRequest& request, const AndroidComponents& components,
                                const fs::path& list_file, const LibraryInputs& libraries,
                                std::vector<fs::path>& class_files) {
    // The generator gets the platform and the library jars, so a subclass may extend a class from
    // either.
    std::vector<fs::path> class_path = {components.android_jar};
    class_path.insert(class_path.end(), libraries.jars.begin(), libraries.jars.end());
    std::vector<fs::path> sources;
    Result<void> generated = generate_subclasses(list_file, class_path, request.work_dir / "subclass-java", sources);
    if (!generated) return generated;
    std::string text;
    // Joined with colons, as in "android.jar:a.jar:zoq-api.jar". The engine's own jar joins for
    // javac alone and is not in the list that the generator reads.
    for (const fs::path& path : class_path) text += (text.empty() ? "" : ":") + path.string();
    text += ":" + (request.target_dir / "java" / "zoq-api.jar").string();
    return compile_java(request, sources, text, request.work_dir / "subclass-classes",
                        "javac could not compile the generated subclasses: ", class_files);
}

// d8 turns the engine's classes.dex, the jars and the class files into
// classes.dex, classes2.dex and so on.
Result<void> add_d8_dex(const PackageRequest& request, const AndroidComponents& components,
                        const std::vector<fs::path>& inputs, const std::string& dex, std::vector<ZipEntry>& entries) {
    const fs::path& work = request.work_dir;
    // d8 accepts a folder as its output only if it already exists.
    fs::create_directories(work / "dex");
    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // when d8 reads it.
    std::ofstream(work / "zoq-classes.dex", std::ios::binary | std::ios::trunc) << dex;
    std::vector<std::string> arguments = {"-cp",
                                          (components.build_tools / "lib" / "d8.jar").string(),
                                          "com.android.tools.r8.D8",
                                          request.debug ? "--debug" : "--release",
                                          "--min-api",
                                          "28",
                                          "--lib",
                                          components.android_jar.string(),
                                          "--output",
                                          (work / "dex").string(),
                                          (work / "zoq-classes.dex").string()};
    for (const fs::path& input : inputs) arguments.push_back(input.string());
    Result<void> converted =
        run_step(request.jdk_dir / "bin" / "java", arguments, request, "d8 could not convert the Android libraries: ");
    if (!converted) return converted;
    // d8 numbers its files without gaps and leaves the first one without a number. With
    // classes.dex and classes2.dex present, the read for n = 3 fails and ends the loop.
    for (int n = 1;; ++n) {
        std::string name = n == 1 ? "classes.dex" : "classes" + std::to_string(n) + ".dex";
        std::optional<std::string> bytes = read_whole(work / "dex" / name);
        if (!bytes) break;
        entries.push_back({name, std::move(*bytes), false, 4});
    }
    return {};
}

// Holds references, so what it is built from must outlive it. `add_code_entries` depends on this:
// it fills in the components after building the struct, and the change is seen through it.
struct ResourceInputs {
    const PackageRequest& request;
    const AndroidComponents& components;
    const ProjectSettingsFile& settings;
    const ApplicationIdentity& application;
    const XmlElement& manifest;
    const IconFile& icon;
    const LibraryInputs& libraries;
    const std::string& manifest_additions;
    const std::string& application_additions;
};

// The raw text of an additions file, empty when the setting is.
Result<std::string> read_additions(const ProjectSettingsFile& settings, const fs::path& script_folder,
                                   const std::string& key) {
    // The text is returned as it was read; `clean_additions` checks it later, joined with what the
    // libraries add.
    fs::path path = resolve_path_setting(script_folder, setting_or_default(settings, key, ""));
    if (path.empty()) return std::string();
    Result<std::string> text = read_file_contents(path, "unable to read " + key + ":");
    if (!text) return fail(text.error());
    return std::move(*text);
}

// An additions text with what the libraries brought, cleaned.
Result<std::string> clean_additions(const ProjectSettingsFile& settings, const fs::path& script_folder,
                                    const std::string& key, const std::string& text) {
    Result<std::string> merged = merge_manifest(text);
    if (merged) return merged;
    // Without a setting the project added no text of its own, so the faulty text must come from
    // the library manifests and the message names them. Otherwise it names the setting and its
    // file.
    std::string setting = setting_or_default(settings, key, "");
    if (setting.empty()) return fail("the manifests of build.android_libraries hold " + merged.error());
    return fail(key + " " + resolve_path_setting(script_folder, setting).string() + " holds " + merged.error());
}

std::string manifest_text(const ResourceInputs& in, const fs::path& custom) {
    // A custom manifest is taken whole; the additions are written just into the generated one.
    // `add_linked_resources` has already read the file once to report errors, so the empty
    // fallback matters only if it vanishes in between.
    if (!custom.empty()) return read_whole(custom).value_or("");
    std::string text = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";
    write_manifest_text(in.manifest, text, 0, in.application_additions, in.manifest_additions);
    return text;
}

Result<void> read_linked_package(const fs::path& path, std::vector<ZipEntry>& entries) {
    JarArchive archive;
    try {
        // Damaged archives may show up as a false result or as an exception; both end in the same
        // message.
        if (!open_jar(archive, path)) return fail("unable to read the resources aapt2 linked");
        for (const auto& [name, entry] : archive.entries) {
            bool manifest = name == "AndroidManifest.xml";
            // The other entries of the linked package are passed over, because dex files,
            // libraries and assets are added by steps of their own.
            if (!manifest && name != "resources.arsc" && name.rfind("res/", 0) != 0) continue;
            std::string bytes;
            if (!read_jar_entry(archive, name, bytes)) return fail("unable to read the resources aapt2 linked");
            // The manifest is compressed while the table and the "res/" files are stored. Android
            // 11 and later refuse an app that targets API 30 or higher with a compressed
            // resources.arsc, and the link step sets target 35.
            entries.push_back({name, std::move(bytes), !manifest, 4});
        }
    } catch (const std::exception&) {
        return fail("unable to read the resources aapt2 linked");
    }
    return {};
}

// The library packages' R classes that aapt2 wrote, compiled.
Result<void> compile_r_classes(const ResourceInputs& in, std::vector<fs::path>& class_files) {
    // Without library packages aapt2 gets no "--java" option and writes no R classes in this
    // build.
    if (in.libraries.packages.empty()) return {};
    const fs::path& work = in.request.work_dir;
    return compile_java(in.request, files_below(work / "r-java", ".java"), in.components.android_jar.string(),
                        work / "r-classes", "javac could not compile the libraries' R classes: ", class_files);
}

// A text manifest compiled and linked by aapt2 with the libraries' and the
// project's resource folders (and the icon): the manifest, "res/" files and
// "resources.arsc"; then the libraries' R classes.
Result<void> add_linked_resources(const ResourceInputs& in, std::vector<ZipEntry>& entries,
                                  std::vector<fs::path>& class_files) {
    const PackageRequest& request = in.request;
    std::error_code error;
    const fs::path& work = request.work_dir;
    fs::path folder = request.script_path.parent_path();
    fs::path custom = resolve_path_setting(folder, setting_or_default(in.settings, "build.android_manifest", ""));
    if (!custom.empty()) {
        // Read just for its error: `manifest_text` would turn an unreadable file into an empty
        // manifest.
        Result<std::string> readable = read_file_contents(custom, "unable to read build.android_manifest:");
        if (!readable) return fail(readable.error());
    }
    std::ofstream(work / "AndroidManifest.xml", std::ios::binary | std::ios::trunc) << manifest_text(in, custom);

    // Library folders come first, then the project's, then the icon's. The loop below tells
    // library folders from the others by index, so a new folder of another kind must be appended
    // after them.
    std::vector<fs::path> folders = in.libraries.resource_folders;
    fs::path resources = resolve_path_setting(folder, setting_or_default(in.settings, "build.android_resources", ""));
    if (!resources.empty()) {
        if (!fs::is_directory(resources, error))
            return fail("build.android_resources is not a folder: " + resources.string());
        folders.push_back(resources);
    }
    if (!in.icon.entry_name.empty()) {
        fs::path drawable = work / "icon-res" / "drawable";
        fs::create_directories(drawable);
        // Drops the folder part, so "res/drawable/icon.png" is written as
        // "icon-res/drawable/icon.png", the layout aapt2 expects of a resource folder.
        std::ofstream(drawable / in.icon.entry_name.substr(in.icon.entry_name.rfind('/') + 1),
                      std::ios::binary | std::ios::trunc)
            << in.icon.bytes;
        folders.push_back(work / "icon-res");
    }
    fs::path aapt2 = in.components.build_tools / "aapt2";
    std::vector<std::string> link = {"link",
                                     "-I",
                                     in.components.android_jar.string(),
                                     "--manifest",
                                     (work / "AndroidManifest.xml").string(),
                                     "-o",
                                     (work / "linked.apk").string(),
                                     "--auto-add-overlay",
                                     "--min-sdk-version",
                                     "28",
                                     "--target-sdk-version",
                                     "35"};
    // A custom manifest may carry its own package name and version, so these options put those of
    // the application identity in their place. The generated manifest was built from that identity
    // and needs no override.
    if (!custom.empty())
        link.insert(link.end(), {"--rename-manifest-package", in.application.package_name, "--version-code",
                                 std::to_string(in.application.version_code), "--version-name",
                                 in.application.version_name, "--replace-version"});
    if (!in.libraries.packages.empty()) {
        std::string packages;
        // The names go into one argument, joined by colons: "a.b" and "c.d" become "a.b:c.d".
        for (const std::string& name : in.libraries.packages) packages += (packages.empty() ? "" : ":") + name;
        link.insert(link.end(), {"--java", (work / "r-java").string(), "--extra-packages", packages});
    }
    for (size_t k = 0; k < folders.size(); ++k) {
        // Numbered, because several folders may share a name such as "res", and their archives
        // must not overwrite each other: the first goes to resources0.zip, the second to
        // resources1.zip.
        std::string compiled = (work / ("resources" + std::to_string(k) + ".zip")).string();
        Result<void> step = run_step(aapt2, {"compile", "--dir", folders[k].string(), "-o", compiled}, request,
                                     "aapt2 could not compile the resources of " + folders[k].string() + ": ");
        if (!step) return step;
        // True for the first entries of `folders` alone, which are the library folders.
        if (k < in.libraries.resource_folders.size()) link.push_back("-R");
        link.push_back(compiled);
    }
    Result<void> linked = run_step(aapt2, link, request, "aapt2 could not link the manifest and resources: ");
    if (!linked) return linked;
    Result<void> read = read_linked_package(work / "linked.apk", entries);
    if (!read) return read;
    return compile_r_classes(in, class_files);
}

// Also serves projects that need the tools for their code but not for their manifest.
void add_built_in_manifest(const ResourceInputs& in, std::vector<ZipEntry>& entries) {
    entries.push_back({"AndroidManifest.xml", binary_xml(in.manifest), false, 4});
    // The icon is the single resource of this route, so without one there is no table to write.
    // With one, the table and the image use the same entry name and must be added together.
    if (in.icon.entry_name.empty()) return;
    entries.push_back(
        {"resources.arsc", encode_resource_table(in.application.package_name, in.icon.entry_name), true, 4});
    entries.push_back({in.icon.entry_name, in.icon.bytes, true, 4});
}

// Manifest, resources and code through the Android tools.
Result<void> add_tool_built_entries(const ResourceInputs& in, bool text_manifest, const fs::path& subclasses,
                                    const std::string& dex, std::vector<ZipEntry>& entries) {
    // Collects the R classes and the generated subclasses, so that d8 converts them in one run
    // together with the library jars.
    std::vector<fs::path> class_files;
    if (text_manifest) {
        Result<void> step = add_linked_resources(in, entries, class_files);
        if (!step) return step;
    } else {
        add_built_in_manifest(in, entries);
    }
    if (!subclasses.empty()) {
        Result<void> step = compile_subclasses(in.request, in.components, subclasses, in.libraries, class_files);
        if (!step) return step;
    }
    // d8 is needed when there are classes besides the engine's. Library packages count because
    // they bring R classes; a project with nothing but its own manifest or resources keeps the
    // engine's dex unchanged.
    bool d8 = !in.libraries.jars.empty() || !in.libraries.packages.empty() || !subclasses.empty();
    if (!d8) {
        entries.push_back({"classes.dex", dex, false, 4});
        return {};
    }
    std::vector<fs::path> inputs = in.libraries.jars;
    inputs.insert(inputs.end(), class_files.begin(), class_files.end());
    return add_d8_dex(in.request, in.components, inputs, dex, entries);
}

Result<void> add_native_libraries(const PackageRequest& request, const LibraryInputs& libraries,
                                  std::vector<ZipEntry>& entries) {
    auto library_entry = [](const std::string& abi, const std::string& name, std::string bytes) {
        // Android can map a library straight from the package only if it is uncompressed and lies
        // on a page boundary, hence the stored flag and 16384 in place of the 4 used for other
        // entries.
        return ZipEntry{"lib/" + abi + "/" + name, std::move(bytes), true, 16384};
    };
    for (const auto& [abi, path] : request.native_libraries) {
        fs::path folder = request.library_dir / abi;
        Result<std::string> program = read_file_contents(path, "unable to read");
        if (!program) return fail(program.error());
        // A library such as "libc.so" is skipped, while one of the project's own must be in the
        // folder of this ABI. A missing file stops the build here instead of the app at its start.
        for (const std::string& name : elf_needed_libraries(*program)) {
            if (system_libraries().count(name)) continue;
            std::optional<std::string> bytes = read_whole(folder / name);
            if (!bytes)
                return fail("the Android library " + name + " that the program needs is missing in " + folder.string());
            entries.push_back(library_entry(abi, name, std::move(*bytes)));
        }
        if (program->find(steam_audio_tag) != std::string::npos) {
            std::optional<std::string> bytes = read_whole(folder / "libphonon.so");
            if (!bytes)
                return fail("the Android library libphonon.so that the program needs is missing in " + folder.string());
            entries.push_back(library_entry(abi, "libphonon.so", std::move(*bytes)));
        }
        for (const std::string& name : request.plugin_libraries) {
            std::optional<std::string> bytes = read_whole(folder / name);
            if (!bytes)
                return fail("the Android plugin library " + name + " that the program requests is missing in " +
                            folder.string());
            entries.push_back(library_entry(abi, name, std::move(*bytes)));
        }
        // The bytes are moved away, so this has to follow the search for needed libraries and for
        // the tag. The program is named libmain.so whatever its file was called.
        entries.push_back(library_entry(abi, "libmain.so", std::move(*program)));
        // The loop runs over the ABIs of the program, so library files for an ABI it was not built
        // for stay out.
        if (auto brought = libraries.native.find(abi); brought != libraries.native.end())
            for (const auto& [name, bytes] : brought->second) entries.push_back(library_entry(abi, name, bytes));
    }
    return {};
}

Result<void> add_assets(const PackageRequest& request, std::vector<ZipEntry>& entries) {
    std::set<std::string> packaged;
    for (const auto& [name, source] : request.assets) {
        // The first asset of a name wins and a repeated one is not even read. Generated assets
        // come later and go through the same set, so a listed file takes precedence over a
        // generated one of that name.
        if (!packaged.insert(name).second) continue;
        Result<std::string> bytes = read_file_contents(source, "unable to read the asset");
        if (!bytes) return fail(bytes.error());
        entries.push_back({"assets/" + name, std::move(*bytes), false, 4});
    }
    for (const auto& [name, content] : request.generated_assets)
        if (packaged.insert(name).second) entries.push_back({"assets/" + name, content, false, 4});
    return {};
}

// References for a single call: `build_package` passes it as a temporary, and what it refers to
// lives there until the end of the build.
struct CodeRequest {
    const PackageRequest& request;
    const ProjectSettingsFile& settings;
    const ApplicationIdentity& application;
    const XmlElement& manifest;
    const IconFile& icon;
    const std::string& dex;
};

// The libraries, then the manifest, resource and code entries: built in when
// nothing needs the Android tools, else through them.
Result<void> add_code_entries(const CodeRequest& in, LibraryInputs& libraries, std::vector<ZipEntry>& entries) {
    const PackageRequest& request = in.request;
    fs::path script_folder = request.script_path.parent_path();
    const std::string manifest_key = "build.android_manifest_additions",
                      application_key = "build.android_application_additions";
    Result<std::string> manifest_additions = read_additions(in.settings, script_folder, manifest_key);
    if (!manifest_additions) return fail(manifest_additions.error());
    Result<std::string> application_additions = read_additions(in.settings, script_folder, application_key);
    if (!application_additions) return fail(application_additions.error());
    std::vector<fs::path> listed = library_list(in.settings, script_folder);
    if (!listed.empty()) {
        // Libraries are taken in through the work folder, so it has to exist by now. A project
        // without libraries skips this and keeps the empty `libraries` of the caller.
        fs::create_directories(request.work_dir);
        Result<LibraryInputs> taken = take_in_libraries(listed, request.work_dir, in.application.package_name);
        if (!taken) return fail(taken.error());
        // Handed back to the caller, who packs the native libraries and assets it brought after
        // this function returns.
        libraries = std::move(*taken);
    }
    // Project text and library text are cleaned as one. The cleaned result also decides below
    // whether a text manifest is needed, so an additions file that leaves nothing behind does not
    // call for aapt2.
    manifest_additions =
        clean_additions(in.settings, script_folder, manifest_key, *manifest_additions + libraries.manifest_additions);
    if (!manifest_additions) return fail(manifest_additions.error());
    application_additions = clean_additions(in.settings, script_folder, application_key,
                                            *application_additions + libraries.application_additions);
    if (!application_additions) return fail(application_additions.error());
    fs::path subclasses =
        resolve_path_setting(script_folder, setting_or_default(in.settings, "build.android_subclasses", ""));

    // Each of these needs aapt2, since the built-in encoder takes neither extra manifest text nor
    // resource folders. Library jars are not among them: alone they call for d8 but leave the
    // manifest built in.
    bool text_manifest = !setting_or_default(in.settings, "build.android_manifest", "").empty() ||
                         !setting_or_default(in.settings, "build.android_resources", "").empty() ||
                         !manifest_additions->empty() || !application_additions->empty() ||
                         !libraries.resource_folders.empty();
    // Still empty here; `resources` refers to it and sees the paths once they are assigned below.
    // The built-in route returns before that, so a plain debug build works without the Android
    // components.
    AndroidComponents components;
    ResourceInputs resources{request, components, in.settings,         in.application,        in.manifest,
                             in.icon, libraries,  *manifest_additions, *application_additions};
    if (!text_manifest && libraries.jars.empty() && libraries.packages.empty() && subclasses.empty()) {
        add_built_in_manifest(resources, entries);
        entries.push_back({"classes.dex", in.dex, false, 4});
        return {};
    }
    Result<AndroidComponents> located = locate_components(request);
    if (!located) return fail(located.error());
    components = *located;
    fs::create_directories(request.work_dir);
    return add_tool_built_entries(resources, text_manifest, subclasses, in.dex, entries);
}

// Used when the request brings no writer of its own. Such a writer may hand the callback a
// different path, so callbacks must write to the path they are given and not to the final one.
Result<void> write_in_place(const fs::path& path, const std::function<Result<void>(const fs::path&)>& write) {
    return write(path);
}

} // namespace

// `outputs` grows as each file is finished, so after a failed bundle it still names the APK that
// was written.
Result<void> build_package(const PackageRequest& request, std::vector<fs::path>& outputs) {
    fs::path script_folder = request.script_path.parent_path();
    std::string stem = request.script_path.stem().string();
    // The settings lie beside the script under its stem: "game.ini" for a script whose stem is
    // "game".
    ProjectSettingsFile settings = load_project_settings(script_folder / (stem + ".ini"));
    Result<ApplicationIdentity> application = application_identity(settings, stem, request.ask, request.ask_icon);
    if (!application) return fail(application.error());
    Result<IconFile> icon = read_icon(script_folder, application->icon);
    if (!icon) return fail(icon.error());
    XmlElement manifest = generated_manifest(
        {application->version_code, application->version_name, application->package_name, application->application_name,
         request.debug, !icon->entry_name.empty(), setting_or_default(settings, "build.android_permissions", "")});
    std::optional<std::string> dex = read_whole(request.target_dir / "java" / "classes.dex");
    if (!dex) return fail("the Android component lacks java/classes.dex in " + request.target_dir.string());

    std::vector<ZipEntry> entries;
    LibraryInputs libraries;
    Result<void> step = add_code_entries({request, settings, *application, manifest, *icon, *dex}, libraries, entries);
    if (!step) return step;
    for (const auto& [name, bytes] : libraries.assets) entries.push_back({"assets/" + name, bytes, false, 4});
    // The `||` stops at the first failure, so assets are added only after the native libraries
    // succeeded, and `step` holds the error of whichever part failed.
    if (!(step = add_native_libraries(request, libraries, entries)) || !(step = add_assets(request, entries)))
        return step;

    // Packed before any key is opened, so a build whose entries cannot be packed does not create a
    // release key.
    Result<ZipSections> sections = write_zip(entries);
    if (!sections) return fail(sections.error());
    SigningIdentity identity;
    std::optional<ReleaseKeystore> keystore;
    if (request.debug) {
        step = load_debug_key(request.user_settings_dir, identity, request.warn);
        if (!step) return step;
    } else {
        ReleaseKeyRequest release{request.script_path,
                                  settings.path,
                                  setting_or_default(settings, "build.android_signature_cert", ""),
                                  setting_or_default(settings, "build.android_signature_password", ""),
                                  setting_or_default(settings, "build.android_signature_info", ""),
                                  application->application_name,
                                  [&](const std::string& key, const std::string& value) {
                                      // Lets the key step store values in the project's settings,
                                      // where later builds find the password of a key created now.
                                      return write_project_settings(settings, key, value);
                                  },
                                  request.warn};
        Result<ReleaseKeystore> opened = open_release_identity(release, identity);
        if (!opened) return fail(opened.error());
        // Kept outside this block because the bundle is signed further down with the same keystore
        // and password.
        keystore = *opened;
        if (keystore->created && request.notify)
            request.notify("A release signing key was created for this application: " + keystore->path.string() +
                           ". Its password is in " + settings.path.string() +
                           ". Keep a backup of both files and keep them out of public repositories: without them "
                           "the application cannot be updated in an app store.");
    }
    auto write_output = request.write_output ? request.write_output : write_in_place;
    // The callback moves the packed sections out, so a writer may call it once only; a second call
    // would sign emptied data. `entries` is untouched and still serves the bundle.
    step = write_output(request.apk_path,
                        [&](const fs::path& path) { return sign_apk_v2(path, std::move(*sections), identity); });
    if (!step) return step;
    outputs.push_back(request.apk_path);
    // Past this point the build is a release, which is what makes `keystore` certain to hold a
    // value below.
    if (request.debug) return {};
    // "out/game.apk" gives "out/game.aab" in the same folder.
    fs::path bundle = fs::path(request.apk_path).replace_extension(".aab");
    step = write_output(bundle, [&](const fs::path& path) {
        // Starts again from the entries rather than the finished APK, because a bundle has another
        // layout and is signed by jarsigner. It shares the work folder with the earlier steps.
        return build_app_bundle({request.sdk_dir, request.jdk_dir, request.work_dir}, entries, keystore->path,
                                keystore->password, path);
    });
    if (!step) return step;
    outputs.push_back(bundle);
    return {};
}

} // namespace ZOQ::Compiler::Android
