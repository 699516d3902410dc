#include "android/component_downloads.h"

#include <Poco/Net/HTTPRequest.h>
#include <Poco/Net/HTTPResponse.h>
#include <Poco/Net/HTTPSClientSession.h>
#include <Poco/URI.h>

#include <openssl/evp.h>

#include <fstream>

namespace ZOQ::Compiler::AndroidComponents {

namespace fs = std::filesystem;

namespace {

constexpr size_t block_size = 65536;

std::string lower_case(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

} // namespace

HttpsClient::HttpsClient(NetworkSettings settings) : settings_(std::move(settings)) {
    Poco::Net::Context::Params params;
    params.verificationMode = Poco::Net::Context::VERIFY_RELAXED;
    params.verificationDepth = 9;
    params.loadDefaultCAs = true;
    params.caLocation = settings_.ca_file;
    params.cipherList = "ALL:!ADH:!LOW:!EXP:!MD5:@STRENGTH";
    context_ = new Poco::Net::Context(Poco::Net::Context::TLS_CLIENT_USE, params);
}

Result<void> HttpsClient::get(const std::string& url, const BodySink& sink,
                              const std::function<void(uint64_t, uint64_t)>& progress) {
    std::string current = url;
    try {
        for (int redirections = 0;;) {
            const Poco::URI uri(current);
            Poco::Net::HTTPSClientSession session(uri.getHost(), uri.getPort(), context_);
            session.setTimeout(Poco::Timespan(settings_.connect_timeout_seconds, 0),
                               Poco::Timespan(settings_.receive_timeout_seconds, 0),
                               Poco::Timespan(settings_.receive_timeout_seconds, 0));
            Poco::Net::HTTPRequest request(Poco::Net::HTTPRequest::HTTP_GET, uri.getPathAndQuery(),
                                           Poco::Net::HTTPMessage::HTTP_1_1);
            request.set("User-Agent", "ZOQ");
            session.sendRequest(request);
            Poco::Net::HTTPResponse response;
            std::istream& body = session.receiveResponse(response);
            const int status = response.getStatus();
            if (status >= 300 && status <= 399 && response.has("Location")) {
                current = Poco::URI(uri, response.get("Location")).toString();
                if (++redirections == 8) return fail("too many redirections for " + url);
                continue;
            }
            if (status != 200) return fail("the server answered " + std::to_string(status) + " for " + current);
            const uint64_t total = response.hasContentLength() ? response.getContentLength64() : 0;
            uint64_t received = 0;
            char block[block_size];
            while (body.read(block, block_size) || body.gcount() > 0) {
                const size_t count = static_cast<size_t>(body.gcount());
                if (!sink(block, count)) return fail("unable to write the download of " + current);
                received += count;
                if (progress) progress(received, total);
            }
            return {};
        }
    } catch (const Poco::Exception& error) {
        return fail("unable to download " + url + ": " + error.displayText());
    } catch (const std::exception& error) {
        return fail("unable to download " + url + ": " + error.what());
    }
}

Result<std::string> HttpsClient::text(const std::string& url) {
    std::string text;
    Result<void> got = get(url, [&](const char* bytes, size_t count) {
        text.append(bytes, count);
        return true;
    });
    if (!got) return fail(got.error());
    return text;
}

Result<void> HttpsClient::fetch(const fs::path& downloads, const Download& download, const ProgressMessage& progress,
                                fs::path& path) {
    path = downloads / download.file;
    const std::string expected = lower_case(download.checksum);
    std::error_code ignored;
    if (fs::is_regular_file(path, ignored) && file_digest(path, download.algorithm) == expected) return {};
    fs::path partial = path;
    partial += ".partial";
    std::ofstream file(partial, std::ios::binary | std::ios::trunc);
    if (!file) return fail("unable to write " + partial.string());
    int last_quarter = -1;
    if (progress) progress("Downloading " + download.name + "...");
    Result<void> got = get(
        download.url,
        [&](const char* bytes, size_t count) { return static_cast<bool>(file.write(bytes, std::streamsize(count))); },
        [&](uint64_t received, uint64_t total) {
            if (total == 0 || !progress) return;
            const int quarter = static_cast<int>(received * 4 / total);
            if (quarter >= 1 && quarter <= 3 && quarter != last_quarter) {
                last_quarter = quarter;
                progress("Downloading " + download.name + ": " + std::to_string(quarter * 25) + "%");
            }
        });
    file.close();
    if (!got) return got;
    if (!file) return fail("unable to write " + partial.string());
    const std::string computed = file_digest(partial, download.algorithm);
    if (computed != expected) {
        fs::remove(partial, ignored);
        return fail("the download of " + download.name + " does not match its published " + download.algorithm +
                    " hash (" + computed + " instead of " + expected + ")");
    }
    std::error_code error;
    fs::rename(partial, path, error);
    if (error) return fail("unable to keep the download " + path.string());
    return {};
}

std::string file_digest(const fs::path& path, const std::string& algorithm) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return {};
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    EVP_DigestInit_ex(context, algorithm == "sha1" ? EVP_sha1() : EVP_sha256(), nullptr);
    char block[block_size];
    while (file.read(block, block_size) || file.gcount() > 0)
        EVP_DigestUpdate(context, block, static_cast<size_t>(file.gcount()));
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(context, digest, &length);
    EVP_MD_CTX_free(context);
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (unsigned int i = 0; i < length; ++i) {
        text += digits[digest[i] >> 4];
        text += digits[digest[i] & 15];
    }
    return text;
}

} // namespace ZOQ::Compiler::AndroidComponents
