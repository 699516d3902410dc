/*
 * Installs an Android platform, build tools, platform tools, a JDK and bundletool under one
 * components folder, or only lists the platforms on offer. The repository index is read first,
 * then the level and the licences are settled with the user, and only then are the packages
 * downloaded. Each archive is unpacked beside its destination and moved into place after it has
 * been extracted completely. The licence files and components.txt are written last, once the
 * packages are in place. Failures come back as Result, so exceptions from extraction and HTTPS
 * setup are caught here.
 */
#include "android/components_installer.h"

#include "android/component_extraction.h"
#include "android/component_sources.h"

#include <Poco/Process.h>

#include <openssl/evp.h>

#include <fstream>
#include <optional>

namespace ZOQ::Compiler::AndroidComponents {

namespace fs = std::filesystem;

namespace {

// The version is also written out in the download address, the display name and the message about
// the missing hash; a change must reach those too.
constexpr const char* bundletool_version = "1.18.3";
constexpr const char* bundletool_file = "bundletool-all-1.18.3.jar";

// One archive and the folder it replaces; the installer works through a list of these in order.
struct InstallStep {
    Download download;
    fs::path destination;
};

// Used both as the build-tools folder name and in components.txt, so the two agree. Three parts
// are written even when the index gave fewer, such as "34.0.0" for major 34 alone.
std::string revision_text(const RepositoryPackage& package) {
    return std::to_string(package.major) + "." + std::to_string(package.minor) + "." + std::to_string(package.micro);
}

std::string sha1_hex(const std::string& text) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(text.data(), text.size(), digest, &length, EVP_sha1(), nullptr);
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    // The high four bits come first, so byte 0x0a becomes "0a" and the 20-byte digest 40
    // characters.
    for (unsigned int i = 0; i < length; ++i) hex += {digits[digest[i] >> 4], digits[digest[i] & 15]};
    return hex;
}

Result<void> create_folder(const fs::path& folder) {
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) return fail("unable to create " + folder.string() + ": " + error.message());
    return {};
}

Result<void> write_text(const fs::path& path, const std::string& text) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << text;
    // Closing before the test flushes the buffer, so a full disk is noticed here and not lost in
    // the destructor.
    file.close();
    if (!file) return fail("unable to write " + path.string());
    return {};
}

std::string license_texts(const RepositoryIndex& index, const std::set<std::string>& ids) {
    std::string text;
    bool first = true;
    for (const std::string& id : ids) {
        const auto found = index.licenses.find(id);
        if (found == index.licenses.end()) continue;
        // The blank line goes before every text but the first one found; ids without a text leave
        // no gap.
        text += (first ? "" : "\n\n") + found->second;
        first = false;
    }
    return text;
}

// An adb server outlives the command that started it and would go on running the replaced program.
// Destinations without an adb file are left alone, and a failed launch does not stop the
// installation.
void stop_adb(const fs::path& destination) {
    const fs::path adb = destination / "adb";
    std::error_code ignored;
    if (!fs::exists(adb, ignored)) return;
    try {
        Poco::ProcessHandle process = Poco::Process::launch(adb.string(), {"kill-server"});
        process.wait();
    } catch (const Poco::Exception&) {}
}

// Extracts into destination.new and puts it in place of destination.
Result<void> install_step(const fs::path& archive, const fs::path& destination) {
    // The += adds to the last name without a separator, so "platform-tools" gets the sibling
    // "platform-tools.new". Being in the same parent folder, it can be moved into place by a
    // rename instead of a copy.
    fs::path staging = destination;
    staging += ".new";
    std::error_code ignored;
    // Clears what an interrupted run left behind, which would otherwise mix with the new files.
    fs::remove_all(staging, ignored);
    const std::string name = archive.string();
    // The lambda turns exceptions into a Result, so thrown and returned failures share the cleanup
    // below.
    Result<void> extracted = [&]() -> Result<void> {
        try {
            // The file name decides the format: anything not ending in ".tar.gz" is read as a zip
            // archive.
            return name.size() > 7 && name.ends_with(".tar.gz") ? extract_tar_gz(archive, staging)
                                                                : extract_zip(archive, staging);
        } catch (const std::exception& error) {
            return fail("unable to extract " + name + ": " + error.what());
        }
    }();
    if (!extracted) {
        fs::remove_all(staging, ignored);
        return extracted;
    }
    // Up to here the old installation is untouched, so a damaged archive costs the user nothing.
    stop_adb(destination);
    std::error_code error;
    // A folder cannot be renamed onto one that has content, so the old one must go first. A
    // destination that does not exist is no error, which covers the first installation.
    fs::remove_all(destination, error);
    if (!error) fs::rename(staging, destination, error);
    if (error) {
        fs::remove_all(staging, ignored);
        return fail("unable to replace " + destination.string() + " (" + error.message() +
                    "); close the programs that use it, such as adb or a running compilation, and try again");
    }
    // The archive is deleted only after success; being unable to delete it does not count as a
    // failure.
    fs::remove(archive, ignored);
    return {};
}

// The platform tools' adb runs on this computer: their digest type must be named.
Result<void> set_algorithm(RepositoryPackage& package, bool run_by_installer) {
    // A type named by the index is kept. The package is changed in place, so this must run before
    // its archive is copied into the installation steps.
    if (!package.archive.algorithm.empty()) return {};
    if (run_by_installer) return fail("the Android SDK repository names no digest type for " + package.path);
    package.archive.algorithm = "sha1";
    return {};
}

void list_platforms(const RepositoryIndex& index, const std::map<int32_t, RepositoryPackage>& platforms,
                    const std::optional<RepositoryPackage>& platform_tools, const Interface& user) {
    for (const auto& [level, platform] : platforms) {
        // Build tools differ by level, so the licences are worked out for each platform. Missing
        // tools are passed as null and add no licences.
        const std::optional<RepositoryPackage> build_tools = find_build_tools(index, level);
        user.list_platform(level,
                           license_texts(index, required_licenses(platform, build_tools ? &*build_tools : nullptr,
                                                                  platform_tools ? &*platform_tools : nullptr)));
    }
}

Result<void> write_records(const fs::path& components, const RepositoryIndex& index,
                           const std::set<std::string>& licenses, int32_t level, const RepositoryPackage& build_tools,
                           const Download& jdk) {
    const fs::path license_folder = components / "sdk" / "licenses";
    if (Result<void> created = create_folder(license_folder); !created) return created;
    // The Android SDK tools regard a licence as accepted when this folder has a file named after
    // its id that holds the SHA-1 of the text. The hash is taken over the text exactly as parsed,
    // so trimming it would change the result.
    for (const std::string& id : licenses) {
        const auto found = index.licenses.find(id);
        // The id becomes a file name, hence the check that it has no folder part.
        if (found == index.licenses.end() || !is_plain_file_name(id)) continue;
        if (Result<void> written = write_text(license_folder / id, "\n" + sha1_hex(found->second)); !written)
            return written;
    }
    // Written after the licence files, so a failure there leaves this record unchanged. Level 34
    // with build tools 34.0.0 gives the lines "platform=android-34" and "build-tools=34.0.0".
    return write_text(components / "components.txt",
                      "platform=android-" + std::to_string(level) + "\nbuild-tools=" + revision_text(build_tools) +
                          "\njdk=" + jdk.file + "\nbundletool=" + bundletool_version + "\n");
}

// The chosen level, or 0 when the user gave no choice.
int32_t ask_level(const std::map<int32_t, RepositoryPackage>& platforms, const Interface& user) {
    std::vector<std::string> entries;
    std::vector<int32_t> levels;
    // Both lists are filled in the same pass, so an index into the entries shown is also an index
    // into the levels.
    for (const auto& [offered, platform] : platforms) {
        entries.push_back("Android API level " + std::to_string(offered));
        levels.push_back(offered);
    }
    int chosen = 0;
    // The answer is a position, not a level: with 28, 33 and 34 on offer, 2 means 34. A missing
    // callback, a refusal and a position out of range all count as no choice; the sign is tested
    // before the cast to size_t.
    if (!user.choose ||
        !user.choose("ZOQ Android components",
                     "Android SDK platform to install (ZOQ applications run on Android 9, API level 28, and later; "
                     "the platform is the version they are built against):",
                     entries, chosen) ||
        chosen < 0 || size_t(chosen) >= levels.size())
        return 0;
    return levels[size_t(chosen)];
}

// Asks for every licence that has a text; false at the first one declined.
bool accept_licenses(const RepositoryIndex& index, const std::set<std::string>& licenses, const Interface& user) {
    for (const std::string& id : licenses) {
        const auto text = index.licenses.find(id);
        if (text == index.licenses.end()) continue;
        // A missing callback counts as declining, so a licence with a text cannot pass unanswered.
        // Without any text to show, the loop ends in acceptance.
        if (!user.accept_license || !user.accept_license("Android SDK license (" + id + ")", text->second))
            return false;
    }
    return true;
}

// bundletool is a single jar, so it is copied and not unpacked. It takes no InstallStep because
// that would run an extractor on it.
Result<void> install_bundletool(HttpsClient& client, const fs::path& components, const ComponentSources& sources,
                                const Interface& user) {
    const Download bundletool{
        "bundletool 1.18.3", sources.bundletool_host + "/google/bundletool/releases/download/1.18.3/" + bundletool_file,
        "sha256", sources.bundletool_sha256, bundletool_file};
    fs::path archive;
    if (Result<void> fetched = client.fetch(components / "downloads", bundletool, user.progress, archive); !fetched)
        return fetched;
    const fs::path folder = components / "sdk" / "bundletool";
    std::error_code error;
    fs::create_directories(folder, error);
    // The installed name carries no version, so its path stays the same across versions and a
    // repeated installation overwrites the old jar.
    if (!error) fs::copy_file(archive, folder / "bundletool.jar", fs::copy_options::overwrite_existing, error);
    if (error) return fail("unable to install bundletool: " + error.message());
    fs::remove(archive, error);
    return {};
}

} // namespace

// A cancelled outcome is returned only before the first package is downloaded. From then on a
// failure ends the run at once; steps already finished stay installed, but the records are not
// updated.
Result<InstallOutcome> install_android_components(const fs::path& components, const Interface& user,
                                                  const ComponentSources& sources) {
    // Setting the list_platform callback selects listing, which creates no folders and stops after
    // the index has been read.
    const bool listing = static_cast<bool>(user.list_platform);
    const fs::path downloads = components / "downloads";
    if (!listing)
        if (Result<void> created = create_folder(downloads); !created) return fail(created.error());
    auto report = [&](const std::string& message) {
        if (user.progress) user.progress(message);
    };
    // The optional lets the client be constructed inside the try block and still live until the
    // end of the function.
    std::optional<HttpsClient> https;
    try {
        https.emplace(sources.network);
    } catch (const Poco::Exception& error) {
        return fail("unable to set up HTTPS: " + error.displayText());
    }
    HttpsClient& client = *https;
    report("Reading the Android SDK repository...");
    Result<RepositoryIndex> index = read_repository_index(client, sources.repository_host + "/android/repository/");
    if (!index) return fail(index.error());
    Result<std::map<int32_t, RepositoryPackage>> platforms = choose_platforms(*index);
    if (!platforms) return fail(platforms.error());
    std::optional<RepositoryPackage> platform_tools = find_platform_tools(*index);
    if (listing) {
        list_platforms(*index, *platforms, platform_tools, user);
        return InstallOutcome::listed;
    }

    int32_t level = user.api_level;
    // Level 0 asks the user. It cannot clash with a real level because the platforms on offer
    // start at 28, so 0 after this point means that no choice was made.
    if (level == 0)
        level = ask_level(*platforms, user);
    else if (!platforms->contains(level))
        return fail("the Android SDK repository has no released platform for API level " + std::to_string(level));
    if (level == 0) return InstallOutcome::cancelled;
    // A copy, since set_algorithm may change it; at() finds the level because both branches above
    // take it from this map.
    RepositoryPackage platform = platforms->at(level);
    std::optional<RepositoryPackage> build_tools = find_build_tools(*index, level);
    if (!build_tools || !platform_tools)
        return fail("the Android SDK repository lists no build tools or platform tools for this computer");
    const std::set<std::string> licenses = required_licenses(platform, &*build_tools, &*platform_tools);
    if (!user.license_accepted && !accept_licenses(*index, licenses, user)) return InstallOutcome::cancelled;
    // Checked before anything is downloaded, so a missing setting does not surface only after the
    // large packages are installed.
    if (sources.bundletool_sha256.empty())
        return fail("the published sha256 hash of bundletool 1.18.3 is not configured "
                    "(application.android_bundletool_sha256)");
    // The pointers lead to the local copies, so a digest type filled in here reaches the steps
    // built below.
    for (auto [package, runs] : {std::pair{&platform, false}, {&*build_tools, false}, {&*platform_tools, true}})
        if (Result<void> checked = set_algorithm(*package, runs); !checked) return fail(checked.error());

    report("Finding the Java development kit...");
    Result<Download> jdk = find_jdk(client, sources.catalogue_host);
    if (!jdk) return fail(jdk.error());

    const fs::path sdk = components / "sdk";
    std::vector<InstallStep> steps{
        {platform.archive, sdk / "platforms" / ("android-" + std::to_string(level))},
        {build_tools->archive, sdk / "build-tools" / revision_text(*build_tools)},
        {platform_tools->archive, sdk / "platform-tools"},
        {*jdk, components / "jdk"},
    };
    // Replaces the repository path with words for the progress messages. The indices follow the
    // order of the list above; the JDK already has a readable name.
    steps[0].download.name = "the Android SDK platform " + std::to_string(level);
    steps[1].download.name = "the Android SDK build tools " + revision_text(*build_tools);
    steps[2].download.name = "the Android SDK platform tools";
    for (const InstallStep& step : steps) {
        fs::path archive;
        if (Result<void> fetched = client.fetch(downloads, step.download, user.progress, archive); !fetched)
            return fail(fetched.error());
        report("Installing " + step.download.name + "...");
        // Neither the staging folder's final rename nor its destination can do without the parent
        // folder, and rename does not create it.
        if (Result<void> created = create_folder(step.destination.parent_path()); !created)
            return fail(created.error());
        if (Result<void> installed = install_step(archive, step.destination); !installed)
            return fail(installed.error());
    }

    if (Result<void> installed = install_bundletool(client, components, sources, user); !installed)
        return fail(installed.error());
    // Comes last, so that components.txt describes packages that are in place.
    if (Result<void> written = write_records(components, *index, licenses, level, *build_tools, *jdk); !written)
        return fail(written.error());
    report("The Android components are installed.");
    return InstallOutcome::installed;
}

} // namespace ZOQ::Compiler::AndroidComponents
