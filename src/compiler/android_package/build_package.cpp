#include "android_package/build_package.h"

#include "android/jar_archive.h"
#include "android_package/android_manifest.h"
#include "android_package/android_tools.h"
#include "android_package/apk_signer.h"
#include "android_package/app_bundle.h"
#include "android_package/binary_xml.h"
#include "android_package/elf_needed.h"
#include "android_package/manifest_merge.h"
#include "android_package/resource_table.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>

namespace ZOQ::Compiler::Android {

namespace fs = std::filesystem;

namespace {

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

constexpr char steam_audio_tag[] = "ZOQ-STEAM-AUDIO-LIBRARY-REQUIRED";

std::optional<std::string> read_whole(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return bytes;
}

struct IconFile {
    std::string entry_name; // empty: no icon
    std::string bytes;
};

Result<IconFile> read_icon(const fs::path& script_folder, const std::string& setting) {
    if (setting.empty()) return IconFile{};
    fs::path path = resolve_path_setting(script_folder, setting);
    std::string extension = path.extension().string();
    for (char& c : extension) c = char(std::tolower(static_cast<unsigned char>(c)));
    if (extension == ".jpeg") extension = ".jpg";
    if (extension != ".png" && extension != ".jpg" && extension != ".webp")
        return fail("the Android icon must be a PNG, JPEG or WebP image: " + path.string());
    std::optional<std::string> bytes = read_whole(path);
    if (!bytes) return fail("unable to read the Android icon " + path.string());
    return IconFile{"res/drawable/icon" + extension, std::move(*bytes)};
}

// The settings whose packaging (Android archives, subclasses) this build
// does not do yet.
Result<void> refuse_unbuilt_settings(const ProjectSettingsFile& settings) {
    if (!setting_or_default(settings, "build.android_subclasses", "").empty())
        return fail("internal compiler error: build.android_subclasses is not part of this build");
    return {};
}

// The .jar files of build.android_libraries, in order.
Result<std::vector<fs::path>> library_jars(const ProjectSettingsFile& settings, const fs::path& script_folder) {
    std::string list = setting_or_default(settings, "build.android_libraries", "");
    std::replace(list.begin(), list.end(), ';', ',');
    std::vector<fs::path> jars;
    std::istringstream items(list);
    for (std::string item; std::getline(items, item, ',');) {
        size_t begin = item.find_first_not_of(" \t");
        if (begin == std::string::npos) continue;
        fs::path path =
            resolve_path_setting(script_folder, item.substr(begin, item.find_last_not_of(" \t") - begin + 1));
        std::string extension = path.extension().string();
        for (char& c : extension) c = char(std::tolower(static_cast<unsigned char>(c)));
        if (extension == ".aar")
            return fail("internal compiler error: Android archives (.aar) in build.android_libraries are not part of "
                        "this build");
        if (extension != ".jar") return fail("build.android_libraries accepts .jar and .aar files: " + path.string());
        std::error_code error;
        if (!fs::is_regular_file(path, error)) return fail("the Android library " + path.string() + " was not found");
        jars.push_back(path);
    }
    return jars;
}

// The android.jar of the platform folder whose name sorts last.
fs::path find_platform_jar(const fs::path& sdk) {
    fs::path chosen;
    std::error_code error;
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

Result<AndroidComponents> locate_components(const PackageRequest& request) {
    AndroidComponents found{find_aapt2(request.sdk_dir), find_platform_jar(request.sdk_dir)};
    std::error_code error;
    if (found.build_tools.empty() || found.android_jar.empty() ||
        !fs::is_regular_file(request.jdk_dir / "bin" / "java", error))
        return fail("Android manifests, resources and libraries need the Android components (SDK platform, build "
                    "tools and JDK); install them with zoq --android-components");
    return found;
}

// d8 turns the engine's classes.dex and the jars into classes.dex,
// classes2.dex and so on.
Result<void> add_d8_dex(const PackageRequest& request, const std::vector<fs::path>& jars, const std::string& dex,
                        std::vector<ZipEntry>& entries) {
    Result<AndroidComponents> components = locate_components(request);
    if (!components) return fail(components.error());
    const fs::path& work = request.work_dir;
    fs::create_directories(work / "dex");
    std::ofstream(work / "zoq-classes.dex", std::ios::binary | std::ios::trunc) << dex;
    std::vector<std::string> arguments = {"-cp",
                                          (components->build_tools / "lib" / "d8.jar").string(),
                                          "com.android.tools.r8.D8",
                                          request.debug ? "--debug" : "--release",
                                          "--min-api",
                                          "28",
                                          "--lib",
                                          components->android_jar.string(),
                                          "--output",
                                          (work / "dex").string(),
                                          (work / "zoq-classes.dex").string()};
    for (const fs::path& jar : jars) arguments.push_back(jar.string());
    std::string folder = work.string();
    Result<ToolRun> run =
        run_tool((request.jdk_dir / "bin" / "java").string(), arguments, folder,
                 {{"JAVA_HOME", request.jdk_dir.string()}, {"TEMP", folder}, {"TMP", folder}, {"TMPDIR", folder}});
    if (!run) return fail("d8 could not convert the Android libraries: " + run.error());
    if (!run->succeeded) return fail("d8 could not convert the Android libraries: " + run->output);
    for (int n = 1;; ++n) {
        std::string name = n == 1 ? "classes.dex" : "classes" + std::to_string(n) + ".dex";
        std::optional<std::string> bytes = read_whole(work / "dex" / name);
        if (!bytes) break;
        entries.push_back({name, std::move(*bytes), false, 4});
    }
    return {};
}

struct ResourceInputs {
    const PackageRequest& request;
    const ProjectSettingsFile& settings;
    const ApplicationIdentity& application;
    const XmlElement& manifest;
    const IconFile& icon;
    const std::string& manifest_additions;
    const std::string& application_additions;
};

// The cleaned text of an additions file, empty when the setting is.
Result<std::string> read_additions(const ProjectSettingsFile& settings, const fs::path& script_folder,
                                   const std::string& key) {
    fs::path path = resolve_path_setting(script_folder, setting_or_default(settings, key, ""));
    if (path.empty()) return std::string();
    std::optional<std::string> text = read_whole(path);
    if (!text) return fail("unable to read " + key + ": " + path.string());
    Result<std::string> merged = merge_manifest(*text);
    if (!merged) return fail(key + " " + path.string() + " holds " + merged.error());
    return merged;
}

Result<void> run_aapt2(const fs::path& aapt2, const std::vector<std::string>& arguments, const PackageRequest& request,
                       const std::string& failure) {
    std::string work = request.work_dir.string();
    Result<ToolRun> run =
        run_tool(aapt2.string(), arguments, work,
                 {{"JAVA_HOME", request.jdk_dir.string()}, {"TEMP", work}, {"TMP", work}, {"TMPDIR", work}});
    if (!run) return fail(failure + run.error());
    if (!run->succeeded) return fail(failure + run->output);
    return {};
}

std::string manifest_text(const ResourceInputs& in, const fs::path& custom) {
    if (!custom.empty()) return read_whole(custom).value_or("");
    std::string text = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";
    write_manifest_text(in.manifest, text, 0, in.application_additions, in.manifest_additions);
    return text;
}

Result<void> read_linked_package(const fs::path& path, std::vector<ZipEntry>& entries) {
    JarArchive archive;
    try {
        if (!open_jar(archive, path)) return fail("unable to read the resources aapt2 linked");
        for (const auto& [name, entry] : archive.entries) {
            bool manifest = name == "AndroidManifest.xml";
            if (!manifest && name != "resources.arsc" && name.rfind("res/", 0) != 0) continue;
            std::string bytes;
            if (!read_jar_entry(archive, name, bytes)) return fail("unable to read the resources aapt2 linked");
            entries.push_back({name, std::move(bytes), !manifest, 4});
        }
    } catch (const std::exception&) {
        return fail("unable to read the resources aapt2 linked");
    }
    return {};
}

// A text manifest compiled and linked by aapt2 with the project's resource
// folder (and the icon): the manifest, "res/" files and "resources.arsc".
Result<void> add_linked_resources(const ResourceInputs& in, std::vector<ZipEntry>& entries) {
    const PackageRequest& request = in.request;
    Result<AndroidComponents> components = locate_components(request);
    if (!components) return fail(components.error());
    const fs::path& build_tools = components->build_tools;
    const fs::path& android_jar = components->android_jar;
    std::error_code error;
    const fs::path& work = request.work_dir;
    fs::create_directories(work);
    fs::path folder = request.script_path.parent_path();
    fs::path custom = resolve_path_setting(folder, setting_or_default(in.settings, "build.android_manifest", ""));
    if (!custom.empty() && !read_whole(custom))
        return fail("unable to read build.android_manifest: " + custom.string());
    std::ofstream(work / "AndroidManifest.xml", std::ios::binary | std::ios::trunc) << manifest_text(in, custom);

    std::vector<fs::path> folders;
    fs::path resources = resolve_path_setting(folder, setting_or_default(in.settings, "build.android_resources", ""));
    if (!resources.empty()) {
        if (!fs::is_directory(resources, error))
            return fail("build.android_resources is not a folder: " + resources.string());
        folders.push_back(resources);
    }
    if (!in.icon.entry_name.empty()) {
        fs::path drawable = work / "icon-res" / "drawable";
        fs::create_directories(drawable);
        std::ofstream(drawable / in.icon.entry_name.substr(in.icon.entry_name.rfind('/') + 1),
                      std::ios::binary | std::ios::trunc)
            << in.icon.bytes;
        folders.push_back(work / "icon-res");
    }
    fs::path aapt2 = build_tools / "aapt2";
    std::vector<std::string> link = {"link",
                                     "-I",
                                     android_jar.string(),
                                     "--manifest",
                                     (work / "AndroidManifest.xml").string(),
                                     "-o",
                                     (work / "linked.apk").string(),
                                     "--auto-add-overlay",
                                     "--min-sdk-version",
                                     "28",
                                     "--target-sdk-version",
                                     "35"};
    if (!custom.empty())
        link.insert(link.end(), {"--rename-manifest-package", in.application.package_name, "--version-code",
                                 std::to_string(in.application.version_code), "--version-name",
                                 in.application.version_name, "--replace-version"});
    for (size_t k = 0; k < folders.size(); ++k) {
        std::string compiled = (work / ("resources" + std::to_string(k) + ".zip")).string();
        Result<void> step = run_aapt2(aapt2, {"compile", "--dir", folders[k].string(), "-o", compiled}, request,
                                      "aapt2 could not compile the resources of " + folders[k].string() + ": ");
        if (!step) return step;
        link.push_back(compiled);
    }
    Result<void> linked = run_aapt2(aapt2, link, request, "aapt2 could not link the manifest and resources: ");
    if (!linked) return linked;
    return read_linked_package(work / "linked.apk", entries);
}

Result<void> add_native_libraries(const PackageRequest& request, std::vector<ZipEntry>& entries) {
    auto library_entry = [](const std::string& abi, const std::string& name, std::string bytes) {
        return ZipEntry{"lib/" + abi + "/" + name, std::move(bytes), true, 16384};
    };
    for (const auto& [abi, path] : request.native_libraries) {
        fs::path folder = request.library_dir / abi;
        std::optional<std::string> program = read_whole(path);
        if (!program) return fail("unable to read " + path.string());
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
        entries.push_back(library_entry(abi, "libmain.so", std::move(*program)));
    }
    return {};
}

Result<void> add_assets(const PackageRequest& request, std::vector<ZipEntry>& entries) {
    std::set<std::string> packaged;
    for (const auto& [name, source] : request.assets) {
        if (!packaged.insert(name).second) continue;
        std::optional<std::string> bytes = read_whole(source);
        if (!bytes) return fail("unable to read the asset " + source.string());
        entries.push_back({"assets/" + name, std::move(*bytes), false, 4});
    }
    for (const auto& [name, content] : request.generated_assets)
        if (packaged.insert(name).second) entries.push_back({"assets/" + name, content, false, 4});
    return {};
}

} // namespace

Result<void> build_package(const PackageRequest& request, std::vector<fs::path>& outputs) {
    fs::path script_folder = request.script_path.parent_path();
    std::string stem = request.script_path.stem().string();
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
    Result<void> step = refuse_unbuilt_settings(settings);
    if (!step) return step;
    Result<std::vector<fs::path>> jars = library_jars(settings, script_folder);
    if (!jars) return fail(jars.error());

    Result<std::string> manifest_additions =
        read_additions(settings, script_folder, "build.android_manifest_additions");
    if (!manifest_additions) return fail(manifest_additions.error());
    Result<std::string> application_additions =
        read_additions(settings, script_folder, "build.android_application_additions");
    if (!application_additions) return fail(application_additions.error());

    std::vector<ZipEntry> entries;
    bool text_manifest = !setting_or_default(settings, "build.android_manifest", "").empty() ||
                         !setting_or_default(settings, "build.android_resources", "").empty() ||
                         !manifest_additions->empty() || !application_additions->empty();
    if (text_manifest) {
        step = add_linked_resources(
            {request, settings, *application, manifest, *icon, *manifest_additions, *application_additions}, entries);
        if (!step) return step;
    } else {
        entries.push_back({"AndroidManifest.xml", binary_xml(manifest), false, 4});
    }
    if (!text_manifest && !icon->entry_name.empty()) {
        entries.push_back(
            {"resources.arsc", encode_resource_table(application->package_name, icon->entry_name), true, 4});
        entries.push_back({icon->entry_name, icon->bytes, true, 4});
    }
    if (jars->empty()) {
        entries.push_back({"classes.dex", std::move(*dex), false, 4});
    } else if (!(step = add_d8_dex(request, *jars, *dex, entries))) {
        return step;
    }
    if (!(step = add_native_libraries(request, entries)) || !(step = add_assets(request, entries))) return step;

    Result<ZipSections> sections = write_zip(entries);
    if (!sections) return fail(sections.error());
    SigningIdentity identity;
    std::optional<ReleaseKeystore> keystore;
    if (request.debug) {
        step = load_debug_key(request.user_settings_dir, identity);
        if (!step) return step;
    } else {
        ReleaseKeyRequest release{request.script_path,
                                  settings.path,
                                  setting_or_default(settings, "build.android_signature_cert", ""),
                                  setting_or_default(settings, "build.android_signature_password", ""),
                                  setting_or_default(settings, "build.android_signature_info", ""),
                                  application->application_name,
                                  [&](const std::string& key, const std::string& value) {
                                      return write_project_settings(settings, key, value);
                                  }};
        Result<ReleaseKeystore> opened = open_release_identity(release, identity);
        if (!opened) return fail(opened.error());
        keystore = *opened;
        if (keystore->created && request.notify)
            request.notify("A release signing key was created for this application: " + keystore->path.string() +
                           ". Its password is in " + settings.path.string() +
                           ". Keep a backup of both files and keep them out of public repositories: without them "
                           "the application cannot be updated in an app store.");
    }
    step = sign_apk_v2(request.apk_path, std::move(*sections), identity);
    if (!step) return step;
    outputs.push_back(request.apk_path);
    if (request.debug) return {};
    fs::path bundle = fs::path(request.apk_path).replace_extension(".aab");
    step = build_app_bundle({request.sdk_dir, request.jdk_dir, request.work_dir}, entries, keystore->path,
                            keystore->password, bundle);
    if (!step) return step;
    outputs.push_back(bundle);
    return {};
}

} // namespace ZOQ::Compiler::Android
