#pragma once

// HTTPS requests and digest-checked downloads of the Android components.

#include "base/result.h"

#include <Poco/Net/Context.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

namespace ZOQ::Compiler::AndroidComponents {

struct Download {
    std::string name;      // as messages show it: "the Android SDK platform 34"
    std::string url;       // absolute HTTPS address
    std::string algorithm; // exactly "sha1" selects SHA-1, anything else SHA-256
    std::string checksum;  // published digest, hexadecimal in either case
    std::string file;      // name in the downloads folder
};

struct NetworkSettings {
    std::string ca_file; // trusted besides the system's certification authorities
    int32_t connect_timeout_seconds = 30;
    int32_t receive_timeout_seconds = 60;
};

using BodySink = std::function<bool(const char* bytes, size_t count)>;
using ProgressMessage = std::function<void(const std::string& message)>;

// One TLS context for all requests of a run; every request has its own connection.
class HttpsClient {
public:
    explicit HttpsClient(NetworkSettings settings);

    // GET following at most seven redirections; the body of the 200 answer
    // goes to the sink in blocks. progress gets (received, announced total or 0).
    Result<void> get(const std::string& url, const BodySink& sink,
                     const std::function<void(uint64_t, uint64_t)>& progress = {});
    Result<std::string> text(const std::string& url);

    // Downloads into the folder under download.file (through a ".partial"
    // file), checks the digest and keeps the archive; an archive already
    // there with the right digest is used as it is. path is set first.
    Result<void> fetch(const std::filesystem::path& downloads, const Download& download,
                       const ProgressMessage& progress, std::filesystem::path& path);

private:
    NetworkSettings settings_;
    Poco::Net::Context::Ptr context_;
};

// Lower-case hexadecimal digest of the file; empty when it cannot be read.
std::string file_digest(const std::filesystem::path& path, const std::string& algorithm);

} // namespace ZOQ::Compiler::AndroidComponents
