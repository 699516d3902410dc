/*
 * Drives the HTTPS client, both catalogue parsers and the whole installer against a loopback
 * server, comparing exact results, messages, logged requests and folder contents. The first four
 * tests call single parts; the last two run install_android_components from reading the index to
 * the files on disk. One repository serves the whole suite, so what a test changes on the server
 * outlasts it. SetUp resets the index and the request log, and a test that swaps another shared
 * answer has to put it back itself.
 */
#include "android/component_sources.h"
#include "android/components_test_fixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace ZOQ::Compiler::AndroidComponents {
namespace {

namespace fs = std::filesystem;
using testing::ElementsAre;
using testing::IsEmpty;
using testing::UnorderedElementsAre;

class Components : public testing::Test {
protected:
    static void SetUpTestSuite() { repository_ = new LoopbackRepository; }
    static void TearDownTestSuite() { delete repository_; }
    // The fatal assertion leaves SetUp before server() dereferences a pointer that is null when
    // the repository is not ready, and GoogleTest then skips the test body. The index is reset
    // because a test may have replaced it.
    void SetUp() override {
        ASSERT_TRUE(repository_->ready()) << "openssl and python3 are needed for the loopback repository";
        repository_->set_index(repository_->index_xml());
        repository_->server().clear_requests();
    }
    static LoopbackRepository& repository() { return *repository_; }
    static HttpsClient client() { return HttpsClient(repository_->sources().network); }

    static LoopbackRepository* repository_;
};

LoopbackRepository* Components::repository_ = nullptr;

TEST_F(Components, RedirectionsAndAnswers) {
    HttpsTestServer& server = repository().server();
    // Each hop leads to the next, up to /hop/9. The fourth answers with a bare "5", which resolves
    // against /hop/4 to /hop/5.
    for (int i = 1; i <= 8; ++i)
        server.answer("/hop/" + std::to_string(i), {302, "", i == 4 ? "5" : "/hop/" + std::to_string(i + 1)});
    server.answer("/hop/9", {200, "arrived"});
    server.answer("/chunked", {200, "no length", "", true});
    server.answer("/empty", {204, ""});
    server.answer("/moved", {301, ""});
    HttpsClient https = client();
    const std::string base = server.base();
    EXPECT_EQ(https.text(base + "/hop/2").value(), "arrived"); // seven redirections, one relative
    // From /hop/2 the client follows seven redirections to /hop/9; from /hop/1 it would need
    // eight. The message names the address first asked for, not the one where the client stopped.
    EXPECT_EQ(https.text(base + "/hop/1").error(), "too many redirections for " + base + "/hop/1");
    EXPECT_EQ(https.text(base + "/chunked").value(), "no length");
    EXPECT_EQ(https.text(base + "/empty").error(), "the server answered 204 for " + base + "/empty");
    EXPECT_EQ(https.text(base + "/moved").error(), "the server answered 301 for " + base + "/moved");
    EXPECT_EQ(https.text(base + "/missing").error(), "the server answered 404 for " + base + "/missing");
    // The server marks a logged target with "(agent?)" when the User-Agent is not "ZOQ", so this
    // covers the redirected requests too.
    for (const std::string& request : server.requests())
        EXPECT_EQ(request.find("(agent?)"), std::string::npos) << request;

    // Without the test authority the server's certificate does not verify.
    HttpsClient untrusted(NetworkSettings{"", 5, 5});
    const Result<std::string> refused = untrusted.text(base + "/hop/9");
    ASSERT_FALSE(refused);
    // rfind from position 0 tests for a prefix; the rest of the message is left out of the
    // comparison.
    EXPECT_EQ(refused.error().rfind("unable to download " + base + "/hop/9: ", 0), 0u) << refused.error();
}

TEST_F(Components, FetchChecksDigests) {
    const fs::path downloads = android_test_folder("fetch");
    HttpsClient https = client();
    const std::string url = repository().server().base() + "/android/repository/jdk.tar.gz";
    std::vector<std::string> messages;
    auto progress = [&](const std::string& message) { messages.push_back(message); };
    fs::path path;
    // The digest has to match in upper case too, and the algorithm may be spelled "SHA-256" or, as
    // in the second fetch, "sha256".
    std::string upper = repository().digest("jdk.tar.gz");
    for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
    ASSERT_TRUE(https.fetch(downloads, {"the JDK", url, "SHA-256", upper, "jdk.tar.gz"}, progress, path));
    EXPECT_EQ(path, downloads / "jdk.tar.gz");
    EXPECT_EQ(file_bytes(path), file_bytes(repository().folder() / "archives/jdk.tar.gz"));
    EXPECT_EQ(messages.front(), "Downloading the JDK...");
    // A verified archive is used again without a request.
    repository().server().clear_requests();
    messages.clear();
    ASSERT_TRUE(https.fetch(downloads, {"the JDK", url, "sha256", upper, "jdk.tar.gz"}, progress, path));
    EXPECT_THAT(repository().server().requests(), IsEmpty());
    EXPECT_THAT(messages, IsEmpty());

    // Forty digits are the length of a SHA-1 hash in hexadecimal, so the mismatch lies in the
    // value, not in the length. The file name is new, so the verified jdk.tar.gz cannot be used
    // again.
    const std::string wrong(40, '0');
    const Result<void> mismatch = https.fetch(downloads, {"the JDK", url, "sha1", wrong, "other.tar.gz"}, {}, path);
    EXPECT_EQ(mismatch.error(), "the download of the JDK does not match its published sha1 hash (" +
                                    repository().digest("jdk.tar.gz", "sha1") + " instead of " + wrong + ")");
    EXPECT_FALSE(fs::exists(downloads / "other.tar.gz.partial"));
    EXPECT_FALSE(fs::exists(downloads / "other.tar.gz"));
    // The folder has to exist before the call: fetch does not create it and reports the partial
    // file it could not open.
    EXPECT_EQ(https.fetch(downloads / "absent", {"x", url, "sha1", wrong, "x.zip"}, {}, path).error(),
              "unable to write " + (downloads / "absent/x.zip.partial").string());

    // Quarter messages: a body in many blocks reports 25, 50 and 75 percent.
    repository().server().answer("/big", {200, std::string(65536 * 8, 'b')});
    // The body goes to disk only to compute its digest. It has to be removed before the fetch,
    // since a verified big.bin would be used again and no progress would be reported.
    fs::create_directories(downloads);
    std::ofstream(downloads / "big.bin", std::ios::binary) << std::string(65536 * 8, 'b');
    const std::string big = file_digest(downloads / "big.bin", "sha256");
    fs::remove(downloads / "big.bin");
    messages.clear();
    ASSERT_TRUE(
        https.fetch(downloads, {"big", repository().server().base() + "/big", "", big, "big.bin"}, progress, path));
    // The body has 8 * 65536 = 524288 bytes, so the quarters lie at 131072, 262144 and 393216
    // bytes. Completion has no message of its own.
    EXPECT_THAT(messages, ElementsAre("Downloading big...", "Downloading big: 25%", "Downloading big: 50%",
                                      "Downloading big: 75%"));
}

TEST_F(Components, RepositoryIndexChoices) {
    const Result<RepositoryIndex> index =
        parse_repository_index(repository().index_xml(), "https://h/android/repository/");
    ASSERT_TRUE(index) << index.error();
    const Result<std::map<int32_t, RepositoryPackage>> platforms = choose_platforms(*index);
    ASSERT_TRUE(platforms);
    std::vector<int32_t> levels;
    for (const auto& [level, platform] : *platforms) levels.push_back(level);
    // 33 is a preview, 35 belongs to channel-3 and x1 is not a number; 27 is in the index but not
    // offered. Level 34 is listed with major 2 and 3, and the next check expects 3.
    EXPECT_THAT(levels, ElementsAre(34, 36));
    EXPECT_EQ(platforms->at(34).major, 3);
    EXPECT_EQ(platforms->at(34).archive.url, "https://h/android/repository/platform-34.zip");
    const auto build_tools = find_build_tools(*index, 34);
    ASSERT_TRUE(build_tools);
    EXPECT_EQ(build_tools->path, "build-tools;34.0.1");
    EXPECT_EQ(build_tools->archive.algorithm, ""); // no type given
    // The index has no build tools 36, so the lookup falls back to 34.0.1 instead of failing.
    EXPECT_EQ(find_build_tools(*index, 36)->path, "build-tools;34.0.1");
    const auto platform_tools = find_platform_tools(*index);
    ASSERT_TRUE(platform_tools);
    // The package with major 35 has an archive for Windows only and is passed over, although it
    // comes first.
    EXPECT_EQ(platform_tools->major, 36);
    // Platform 36 names the preview licence first, and the build tools repeat the SDK licence, yet
    // each id comes once and in alphabetical order. A null package is allowed.
    EXPECT_THAT(required_licenses(platforms->at(36), &*build_tools, nullptr),
                ElementsAre("android-sdk-license", "android-sdk-preview-license"));
    EXPECT_EQ(index->licenses.at("android-sdk-license"), "Terms of the SDK.");

    // Leading digits count and the rest is ignored. Text without them gives 0, and so does a
    // number too large for 32 bits.
    EXPECT_EQ(parse_int_or_zero("35rc"), 35);
    EXPECT_EQ(parse_int_or_zero("x"), 0);
    EXPECT_EQ(parse_int_or_zero("99999999999"), 0);
    EXPECT_EQ(parse_repository_index("<sdk><unclosed></sdk>", "")
                  .error()
                  .rfind("unable to read the Android SDK repository index: ", 0),
              0u);
    EXPECT_EQ(choose_platforms(*parse_repository_index("<sdk/>", "")).error(),
              "the Android SDK repository lists no platform");
    // Archive names that are not plain file names are never taken.
    const std::string escaping = "<sdk><remotePackage path=\"platforms;android-34\"><archives><archive><complete>"
                                 "<checksum>00</checksum><url>../evil.zip</url></complete></archive></archives>"
                                 "</remotePackage></sdk>";
    EXPECT_THAT(parse_repository_index(escaping, "")->packages, IsEmpty());
}

TEST_F(Components, JdkCatalogue) {
    // The catalogue puts a zip package and the bare number 7 ahead of the tar.gz; both have to be
    // skipped without an error.
    const Result<Download> jdk = parse_jdk_catalogue(repository().catalogue_json());
    ASSERT_TRUE(jdk) << jdk.error();
    EXPECT_EQ(jdk->file, "OpenJDK17U-jdk.tar.gz");
    EXPECT_EQ(jdk->algorithm, "sha256");
    EXPECT_EQ(jdk->name, "the Java development kit (Eclipse Temurin 17)");
    EXPECT_EQ(parse_jdk_catalogue("[]").error(), "Adoptium lists no Java development kit for this computer");
    // A list without a usable entry and an answer of the wrong shape are different errors. A
    // tar.gz entry that lacks its link and checksum, as in the next check, counts as the wrong
    // shape.
    EXPECT_EQ(parse_jdk_catalogue("{}").error().rfind("unable to read Adoptium's answer: ", 0), 0u);
    EXPECT_EQ(parse_jdk_catalogue(R"([{"binary": {"package": {"name": "a.tar.gz"}}}])")
                  .error()
                  .rfind("unable to read Adoptium's answer: ", 0),
              0u);
    EXPECT_EQ(parse_jdk_catalogue(R"([{"binary": {"package": {"name": "../a.tar.gz", "link": "l", "checksum": "c"}}}])")
                  .error(),
              "Adoptium lists no Java development kit for this computer");
}

// Gives files and folders as paths relative to the folder. Directory iteration has no specified
// order, so the names are sorted before they meet a fixed list. The folder must exist, or the
// iterator throws.
std::vector<std::string> listing(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        names.push_back(fs::relative(entry.path(), folder).string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST_F(Components, InstallsTheLayout) {
    // Two leftovers are planted: android-33 is another platform and must survive, while the stale
    // platform-tools.new must be gone from the listing below.
    const fs::path components = android_test_folder("install") / "android";
    fs::create_directories(components / "sdk/platforms/android-33");
    fs::create_directories(components / "sdk/platform-tools.new/stale");
    std::vector<std::string> messages;
    Interface user;
    user.progress = [&](const std::string& message) { messages.push_back(message); };
    user.api_level = 34;
    user.license_accepted = true;
    const Result<InstallOutcome> installed = install_android_components(components, user, repository().sources());
    ASSERT_TRUE(installed) << installed.error();
    EXPECT_EQ(*installed, InstallOutcome::installed);
    // "downloads" is listed with nothing in it: the archives do not stay after an installation, so
    // the second run has to fetch them again.
    EXPECT_THAT(listing(components),
                ElementsAre(
                    "components.txt", "downloads", "jdk", "jdk/bin", "jdk/bin/java", "jdk/lib",
                    "jdk/lib/" +
                        [] {
                            // Forty times "long" gives 160 characters, 164 with ".txt". The name
                            // field of a tar header holds 100 bytes, so unpacking has to handle
                            // the format's extensions for long names.
                            std::string n;
                            for (int i = 0; i < 40; ++i) n += "long";
                            return n;
                        }() +
                        ".txt",
                    "sdk", "sdk/build-tools", "sdk/build-tools/34.0.1", "sdk/build-tools/34.0.1/aapt2",
                    "sdk/build-tools/34.0.1/lib", "sdk/build-tools/34.0.1/lib/d8.jar", "sdk/bundletool",
                    "sdk/bundletool/bundletool.jar", "sdk/licenses", "sdk/licenses/android-sdk-license",
                    "sdk/platform-tools", "sdk/platform-tools/adb", "sdk/platforms", "sdk/platforms/android-33",
                    "sdk/platforms/android-34", "sdk/platforms/android-34/android.jar", "sdk/platforms/android-34/data",
                    "sdk/platforms/android-34/data/fonts.xml"));
    EXPECT_EQ(file_bytes(components / "components.txt"),
              "platform=android-34\nbuild-tools=34.0.1\njdk=OpenJDK17U-jdk.tar.gz\nbundletool=1.18.3\n");
    // Written beside the components folder, only to be hashed: the installed licence file holds a
    // newline and the SHA-1 of the text, not the text.
    std::ofstream(components.parent_path() / "license.txt", std::ios::binary) << "Terms of the SDK.";
    EXPECT_EQ(file_bytes(components / "sdk/licenses/android-sdk-license"),
              "\n" + file_digest(components.parent_path() / "license.txt", "sha1"));
    EXPECT_EQ(int(fs::status(components / "sdk/build-tools/34.0.1/aapt2").permissions() & fs::perms::all), 0755);
    EXPECT_EQ(messages.front(), "Reading the Android SDK repository...");
    // Both catalogues are read before the first download starts, so a failure in either costs no
    // download.
    EXPECT_EQ(messages[1], "Finding the Java development kit...");
    EXPECT_EQ(messages[2], "Downloading the Android SDK platform 34...");
    EXPECT_EQ(messages.back(), "The Android components are installed.");

    // A second run downloads again and stops the installed adb first.
    ASSERT_TRUE(install_android_components(components, user, repository().sources()));
    // A single line shows that the first run, which found no adb in place, did not call one.
    EXPECT_EQ(file_bytes(components / "adb-calls"), "kill-server\n");
}

TEST_F(Components, QuestionsListingAndRefusals) {
    const fs::path folder = android_test_folder("questions");
    const ComponentSources sources = repository().sources();
    std::vector<std::string> asked;
    Interface user;
    // The callback records what it is shown, with the index as it arrives, then picks entry 1. The
    // entries are levels 34 and 36, so this selects 36, the one with two licences.
    user.choose = [&](const std::string& title, const std::string& question, const std::vector<std::string>& entries,
                      int& index) {
        asked.push_back(title + "|" + question.substr(0, 26) + "|" + entries.front() + "|" + entries.back() + "|" +
                        std::to_string(index));
        index = 1;
        return true;
    };
    int licenses = 0;
    user.accept_license = [&](const std::string& title, const std::string& text) {
        asked.push_back(title + "|" + text);
        // True for the first licence (1 < 2), false for the second (2 < 2).
        return ++licenses < 2;
    };
    // The second of two licences is declined: nothing is fetched.
    EXPECT_EQ(install_android_components(folder / "declined", user, sources).value(), InstallOutcome::cancelled);
    EXPECT_THAT(asked, ElementsAre("ZOQ Android components|Android SDK platform to in|Android API level 34|Android "
                                   "API level 36|0",
                                   "Android SDK license (android-sdk-license)|Terms of the SDK.",
                                   "Android SDK license (android-sdk-preview-license)|Preview terms."));
    // The licences are settled before the JDK catalogue is requested. This check has to precede
    // the later installations, which add to the same log.
    EXPECT_THAT(repository().server().requests(), ElementsAre("/android/repository/repository2-3.xml"));

    user.choose = nullptr;
    EXPECT_EQ(install_android_components(folder / "no-choice", user, sources).value(), InstallOutcome::cancelled);
    // An explicit level that is not offered is an error, whereas the missing choose callback above
    // counts as a cancellation.
    user.api_level = 27;
    EXPECT_EQ(install_android_components(folder / "old", user, sources).error(),
              "the Android SDK repository has no released platform for API level 27");

    std::vector<std::string> listed;
    Interface lister;
    lister.list_platform = [&](int32_t level, const std::string& texts) {
        listed.push_back(std::to_string(level) + ":" + texts);
    };
    EXPECT_EQ(install_android_components(folder / "listing", lister, sources).value(), InstallOutcome::listed);
    EXPECT_THAT(listed, ElementsAre("34:Terms of the SDK.", "36:Terms of the SDK.\n\nPreview terms."));
    EXPECT_FALSE(fs::exists(folder / "listing"));

    // Platform tools (whose adb the installer runs) without a digest type are refused.
    repository().set_index(repository().index_xml(""));
    Interface accepted;
    accepted.api_level = 34;
    accepted.license_accepted = true;
    // Build tools 34.0.1 carry no digest type either and still install in the test above; the
    // demand applies to platform-tools.
    EXPECT_EQ(install_android_components(folder / "untyped", accepted, sources).error(),
              "the Android SDK repository names no digest type for platform-tools");
    // A digest that does not match fails the installation and leaves no partial file.
    repository().set_index(repository().index_xml("sha256"));
    // The index still announces the digest of the real platform-tools.zip while its address
    // delivers another archive, so the download completes and then fails the comparison.
    repository().serve("/android/repository/platform-tools.zip", "build-tools.zip");
    const Result<InstallOutcome> mismatch = install_android_components(folder / "mismatch", accepted, sources);
    // Restored before the assertions, because ASSERT_FALSE may leave the test early and SetUp does
    // not restore archives.
    repository().serve("/android/repository/platform-tools.zip", "platform-tools.zip");
    ASSERT_FALSE(mismatch);
    EXPECT_EQ(mismatch.error().rfind("the download of the Android SDK platform tools does not match its published "
                                     "sha256 hash (",
                                     0),
              0u);
    EXPECT_FALSE(fs::exists(folder / "mismatch/downloads/platform-tools.zip.partial"));
    EXPECT_FALSE(fs::exists(folder / "mismatch/components.txt"));
    ComponentSources no_authority = sources;
    no_authority.network.ca_file = (folder / "absent.pem").string();
    EXPECT_EQ(
        install_android_components(folder / "tls", accepted, no_authority).error().rfind("unable to set up HTTPS: ", 0),
        0u);
    // Folders that cannot be created are reported.
    std::ofstream(folder / "blocked") << "a file";
    // "blocked" is a regular file, so no downloads folder can be created below it.
    EXPECT_EQ(install_android_components(folder / "blocked", accepted, sources)
                  .error()
                  .rfind("unable to create " + (folder / "blocked/downloads").string() + ": ", 0),
              0u);
}

} // namespace
} // namespace ZOQ::Compiler::AndroidComponents
