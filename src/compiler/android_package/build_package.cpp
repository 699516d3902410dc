#include "android_package/build_package.h"

#include "android_package/android_manifest.h"
#include "android_package/apk_signer.h"
#include "android_package/app_bundle.h"
#include "android_package/binary_xml.h"
#include "android_package/elf_needed.h"
#include "android_package/resource_table.h"

#include <fstream>
#include <iterator>
#include <set>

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

// The settings that need aapt2, javac and d8.
Result<void> refuse_components_path(const ProjectSettingsFile& settings) {
    for (const char* key :
         {"build.android_manifest", "build.android_manifest_additions", "build.android_application_additions",
          "build.android_resources", "build.android_subclasses", "build.android_libraries"})
        if (!setting_or_default(settings, key, "").empty())
            return fail(std::string("internal compiler error: ") + key +
                        " (packaging with aapt2, javac and d8) is not part of this build");
    return {};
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
    Result<void> step = refuse_components_path(settings);
    if (!step) return step;

    std::vector<ZipEntry> entries{{"AndroidManifest.xml", binary_xml(manifest), false, 4}};
    if (!icon->entry_name.empty()) {
        entries.push_back(
            {"resources.arsc", encode_resource_table(application->package_name, icon->entry_name), true, 4});
        entries.push_back({icon->entry_name, icon->bytes, true, 4});
    }
    entries.push_back({"classes.dex", std::move(*dex), false, 4});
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
