/*
 * Builds a signed Android App Bundle from APK entries held in memory. The binary manifest and
 * resources go into a small package that aapt2 converts to proto form; the result is read back and
 * joined with the dex, lib, assets and res entries into the base module zip. bundletool turns that
 * zip into the bundle, and jarsigner then signs it in place. The steps pass files to each other
 * through the work folder, so their order is fixed, and the first step that fails ends the build
 * with its message.
 */
#include "android_package/app_bundle.h"

#include "android/jar_archive.h"
#include "android_package/android_tools.h"
#include "base/file_failure.h"

#include <fstream>

namespace ZOQ::Compiler::Android {

namespace fs = std::filesystem;

namespace {

constexpr char components_message[] =
    "release builds also write an Android App Bundle (.aab), which needs the Android components (the SDK build "
    "tools, bundletool and the JDK); install them with the ZOQ installer's Android components (zoq --android-components)";

bool starts_with(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// "classes.dex" and "classes2.dex" pass, "classes.txt" fails on its last four characters. The size
// test also keeps `size() - 4` from wrapping below zero.
bool is_dex(const std::string& name) {
    return name.size() >= 7 && starts_with(name, "classes") && name.compare(name.size() - 4, 4, ".dex") == 0;
}

Result<void> write_archive(const fs::path& path, const std::vector<ZipEntry>& entries) {
    Result<ZipSections> sections = write_zip(entries);
    if (!sections) return fail(sections.error());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << sections->local_records << sections->central_directory << sections->end_record;
    // Closing flushes the buffered bytes before the stream is tested, so a disk that fills up at
    // the last moment is still reported; the destructor would lose that error.
    out.close();
    if (!out) return fail(file_failure("unable to write", path));
    return {};
}

// Runs one tool; its output ends the message when it fails.
Result<void> run_step(const fs::path& program, const std::vector<std::string>& arguments, const BundleTools& tools,
                      const std::map<std::string, std::string>& environment, const std::string& failure) {
    Result<ToolRun> run = run_tool(program.string(), arguments, tools.work_folder.string(), environment);
    // A tool that could not be run has no output, so the message of `run_tool` is used instead.
    if (!run) return fail(failure + run.error());
    if (!run->succeeded) return fail(failure + run->output);
    return {};
}

// The proto manifest and resources that aapt2 wrote; false when unreadable.
bool read_proto_package(const fs::path& path, std::string& manifest, std::string& resources, bool& has_resources) {
    JarArchive archive;
    try {
        if (!open_jar(archive, path) || !read_jar_entry(archive, "AndroidManifest.xml", manifest)) return false;
        // A package may have no resources: a missing resources.pb merely clears the flag, while a
        // missing manifest fails the read.
        has_resources = read_jar_entry(archive, "resources.pb", resources);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace

std::vector<ZipEntry> base_module_entries(const std::string& proto_manifest, const std::string* proto_resources,
                                          const std::vector<ZipEntry>& apk_entries) {
    std::vector<ZipEntry> entries{{"manifest/AndroidManifest.xml", proto_manifest, false, 4}};
    if (proto_resources) entries.push_back({"resources.pb", *proto_resources, false, 4});
    for (const ZipEntry& entry : apk_entries) {
        // Entries are rebuilt rather than copied, which clears the stored flag some have in the
        // APK. The APK's "AndroidManifest.xml" and "resources.arsc" match neither branch and drop
        // out, since their proto forms were added above.
        if (is_dex(entry.name))
            entries.push_back({"dex/" + entry.name, entry.data, false, 4});
        else if (starts_with(entry.name, "lib/") || starts_with(entry.name, "assets/") ||
                 starts_with(entry.name, "res/"))
            entries.push_back({entry.name, entry.data, false, 4});
    }
    return entries;
}

Result<void> build_app_bundle(const BundleTools& tools, const std::vector<ZipEntry>& apk_entries,
                              const fs::path& keystore, const std::string& password, const fs::path& bundle_path) {
    fs::path build_tools = find_aapt2(tools.sdk_folder);
    fs::path bundletool = tools.sdk_folder / "bundletool" / "bundletool.jar";
    fs::path java = tools.jdk_folder / "bin" / "java";
    fs::path jarsigner = tools.jdk_folder / "bin" / "jarsigner";
    std::error_code error;
    // The tools are looked for before anything is written. The overloads with an error code answer
    // false for a missing path instead of throwing.
    if (build_tools.empty() || !fs::is_regular_file(bundletool, error) || !fs::is_regular_file(java, error) ||
        !fs::is_regular_file(jarsigner, error))
        return fail(components_message);
    fs::create_directories(tools.work_folder, error);
    const fs::path& work = tools.work_folder;

    std::vector<ZipEntry> binary;
    // The conversion concerns just the manifest, the resource table and the files it refers to, so
    // code, libraries and assets stay out of this package.
    for (const ZipEntry& entry : apk_entries)
        if (entry.name == "AndroidManifest.xml" || entry.name == "resources.arsc" || starts_with(entry.name, "res/"))
            binary.push_back(entry);
    Result<void> step = write_archive(work / "binary.apk", binary);
    if (!step) return step;
    // Temporary files are steered into the work folder. The Java tools also get the folder as
    // java.io.tmpdir, because a JVM on Linux does not take it from TMPDIR.
    std::map<std::string, std::string> environment{{"JAVA_HOME", tools.jdk_folder.string()},
                                                   {"TEMP", work.string()},
                                                   {"TMP", work.string()},
                                                   {"TMPDIR", work.string()}};
    step = run_step(
        build_tools / "aapt2",
        {"convert", "--output-format", "proto", "-o", (work / "proto.apk").string(), (work / "binary.apk").string()},
        tools, environment, "aapt2 could not convert the manifest for the bundle: ");
    if (!step) return step;
    std::string manifest, resources;
    bool has_resources = false;
    if (!read_proto_package(work / "proto.apk", manifest, resources, has_resources))
        return fail("unable to read the bundle manifest that aapt2 wrote");
    step = write_archive(work / "base.zip",
                         base_module_entries(manifest, has_resources ? &resources : nullptr, apk_entries));
    if (!step) return step;
    // bundletool refuses to overwrite an existing file unless told to, so the bundle of an earlier
    // build has to go first. It is no error when there is none.
    fs::remove(bundle_path, error);
    step = run_step(java,
                    {"-Djava.io.tmpdir=" + work.string(), "-jar", bundletool.string(), "build-bundle",
                     "--modules=" + (work / "base.zip").string(), "--output=" + bundle_path.string()},
                    tools, environment, "bundletool could not build the bundle: ");
    if (!step) return step;
    environment.erase("TMPDIR");
    // Set after the other two tools have run, so neither aapt2 nor bundletool has the password in
    // its environment.
    environment["ZOQ_KEYSTORE_PASSWORD"] = password;
    return run_step(jarsigner,
                    {"-J-Djava.io.tmpdir=" + work.string(), "-keystore", keystore.string(), "-storetype", "PKCS12",
                     "-storepass:env", "ZOQ_KEYSTORE_PASSWORD", "-sigalg", "SHA256withRSA", "-digestalg", "SHA-256",
                     bundle_path.string(), "game"},
                    tools, environment, "jarsigner could not sign the bundle: ");
}

} // namespace ZOQ::Compiler::Android
