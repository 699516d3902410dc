/*
 * Prepares everything the installer would fetch and hands out settings that point it at a local
 * server. The constructor makes the certificates and archives on disk, starts the server and
 * registers an answer for each address; sources() then gives the matching hosts, digest and
 * authority file. Index and catalogue are composed from digests of the archives actually made, so
 * they agree with what is served until a test calls set_index or serve.
 */
#pragma once

// The loopback repository of the components tests: certificates, archives,
// an SDK repository index, a JDK catalogue and bundletool, served over HTTPS.

#include "android/component_downloads.h"
#include "android/components_installer.h"
#include "android/https_test_server.h"
#include "android/java_test_support.h"

#include <fstream>
#include <sstream>

namespace ZOQ::Compiler::AndroidComponents {

// A file that cannot be opened gives an empty string, just like an empty file, so comparing with
// expected content also catches a missing file.
inline std::string file_bytes(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream content;
    content << file.rdbuf();
    return content.str();
}

// Check ready() first. When it is false no server exists, and server(), sources(), set_index(),
// serve() and catalogue_json() would dereference a null pointer.
class LoopbackRepository {
public:
    LoopbackRepository() : folder_(android_test_folder("repository")) {
        // The && runs the archive script only once the certificates exist; if either step fails,
        // the constructor returns with server_ still null.
        ready_ = HttpsTestServer::make_certificates(folder_) &&
                 run_command("python3 " + std::string(ZOQ_SOURCE_DIR) + "/tests/android/make_archives.py " +
                             (folder_ / "archives").string());
        if (!ready_) return;
        server_ = std::make_unique<HttpsTestServer>(folder_);
        // The archives lie beside the index because the index names them by bare file name, to be
        // resolved against its own folder.
        for (const char* name : {"platform-34.zip", "build-tools.zip", "platform-tools.zip", "jdk.tar.gz"})
            serve("/android/repository/" + std::string(name), name);
        serve("/google/bundletool/releases/download/1.18.3/bundletool-all-1.18.3.jar", "bundletool.jar");
        set_index(index_xml());
        server_->answer(catalogue_target, {200, catalogue_json()});
    }

    bool ready() const { return ready_; }
    HttpsTestServer& server() { return *server_; }
    std::filesystem::path folder() const { return folder_; }
    // Computed from the file at each call, since the archives are made at test time and have no
    // digest known beforehand.
    std::string digest(const char* archive, const char* algorithm = "sha256") const {
        return file_digest(folder_ / "archives" / archive, algorithm);
    }

    ComponentSources sources() const {
        ComponentSources sources;
        // One server plays all three services, so their answers are told apart by path alone.
        sources.repository_host = sources.catalogue_host = sources.bundletool_host = server_->base();
        sources.bundletool_sha256 = digest("bundletool.jar");
        sources.network.ca_file = (folder_ / "ca.pem").string();
        sources.network.connect_timeout_seconds = sources.network.receive_timeout_seconds = 10;
        return sources;
    }

    void set_index(const std::string& xml) { server_->answer("/android/repository/repository2-3.xml", {200, xml}); }
    // Target and archive are independent, which lets a test deliver the wrong archive under an
    // announced name.
    void serve(const std::string& target, const char* archive) {
        server_->answer(target, {200, file_bytes(folder_ / "archives" / archive)});
    }

    // Levels 27 (never offered), 33 (preview), 34, 35 (another channel), 36; a platform-tools
    // package for another host first; build tools 34.0.0 and 34.0.1; licences.
    std::string index_xml(const std::string& platform_tools_type = "sha1") const {
        // Without a host the archive has no host-os element and suits any system. An empty type
        // leaves out the type attribute but still writes a SHA-1 digest, and a type other than
        // "sha1" yields a SHA-256 one. The size is a fixed 1, not the archive's length.
        auto archive = [&](const char* file, const std::string& type, const char* host = nullptr) {
            const std::string algorithm = type == "sha1" || type.empty() ? "sha1" : "sha256";
            return "<archive>" + (host ? "<host-os>" + std::string(host) + "</host-os>" : std::string()) +
                   "<complete><size>1</size><checksum" + (type.empty() ? "" : " type=\"" + type + "\"") + ">" +
                   digest(file, algorithm.c_str()) + "</checksum><url>" + file + "</url></complete></archive>";
        };
        // revision, extra and archives are inserted as raw XML, so callers pass complete elements.
        auto package = [&](const std::string& path, const std::string& revision, const std::string& extra,
                           const std::string& archives) {
            return "<remotePackage path=\"" + path + "\"><revision>" + revision + "</revision>" + extra + "<archives>" +
                   archives + "</archives></remotePackage>\n";
        };
        // All platforms share this archive; tests can tell them apart by path and revision, not by
        // content.
        const std::string platform = archive("platform-34.zip", "sha256");
        // Level 34 appears twice with rising revisions and android-x1 has no numeric level, to
        // exercise the choice among duplicates and the skipping of odd names. The last
        // platform-tools package offers a Windows archive before the one for any host.
        return "<?xml version=\"1.0\"?>\n<sdk:sdk-repository "
               "xmlns:sdk=\"http://schemas.android.com/sdk/android/repo/repository2/03\">\n"
               "<license id=\"android-sdk-license\" type=\"text\">Terms of the SDK.</license>\n"
               "<license id=\"android-sdk-preview-license\">Preview terms.</license>\n"
               "<channel id=\"channel-0\">stable</channel>\n" +
               package("platforms;android-27", "<major>1</major>", "<uses-license ref=\"android-sdk-license\"/>",
                       platform) +
               package("platforms;android-33", "<major>1</major><preview>1</preview>", "", platform) +
               package("platforms;android-34", "<major>2</major>", "<uses-license ref=\"android-sdk-license\"/>",
                       platform) +
               package("platforms;android-34", "<major>3</major>", "<uses-license ref=\"android-sdk-license\"/>",
                       platform) +
               package("platforms;android-35", "<major>1</major>", "<channelRef ref=\"channel-3\"/>", platform) +
               package("platforms;android-36", "<major>1</major>",
                       "<uses-license ref=\"android-sdk-preview-license\"/><uses-license ref=\"android-sdk-license\"/>",
                       platform) +
               package("platforms;android-x1", "<major>1</major>", "", platform) +
               package("build-tools;34.0.0", "<major>34</major><minor>0</minor><micro>0</micro>", "",
                       archive("build-tools.zip", "sha256")) +
               package("build-tools;34.0.1", "<major>34</major><minor>0</minor><micro>1</micro>",
                       "<uses-license ref=\"android-sdk-license\"/>", archive("build-tools.zip", "")) +
               package("platform-tools", "<major>35</major>", "", archive("platform-tools.zip", "sha1", "windows")) +
               package("platform-tools", "<major>36</major>", "<uses-license ref=\"android-sdk-license\"/>",
                       archive("platform-tools.zip", platform_tools_type, "windows") +
                           archive("platform-tools.zip", platform_tools_type)) +
               "</sdk:sdk-repository>\n";
    }

    // The first two entries, a zip package and a bare number, are there to be skipped. The third
    // links to the JDK archive on this server.
    std::string catalogue_json() const {
        const std::string base = server_->base();
        return "[{\"binary\": {\"package\": {\"name\": \"jdk.zip\", \"link\": \"x\", \"checksum\": \"y\"}}},\n"
               " 7,\n"
               " {\"binary\": {\"package\": {\"name\": \"OpenJDK17U-jdk.tar.gz\", \"link\": \"" +
               base + "/android/repository/jdk.tar.gz\", \"checksum\": \"" + digest("jdk.tar.gz") + "\"}}}]";
    }

    // The server compares the whole target, query included, so the installer has to send these
    // parameters in this order or it gets a 404.
    static constexpr const char* catalogue_target =
        "/v3/assets/latest/17/hotspot?architecture=x64&image_type=jdk&os=linux&vendor=eclipse";

private:
    std::filesystem::path folder_;
    bool ready_ = false;
    // Declared after folder_, so the server is destroyed first.
    std::unique_ptr<HttpsTestServer> server_;
};

} // namespace ZOQ::Compiler::AndroidComponents
