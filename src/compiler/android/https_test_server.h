/*
 * Answers HTTPS requests on a free local port from a table that tests fill while the server runs.
 * Poco's factory creates a Handler for each request, which logs the target, looks up the answer
 * and sends it; unknown targets get a 404. The table and the log are shared between the test's
 * thread and the server's threads, so one mutex guards both. make_certificates has to succeed
 * before a server is constructed on the same folder.
 */
#pragma once

// A loopback HTTPS server for the components tests: a certification
// authority and a server certificate for 127.0.0.1 made with openssl at test
// time, and fixed answers by request target.

#include <Poco/Net/Context.h>
#include <Poco/Net/HTTPRequestHandler.h>
#include <Poco/Net/HTTPRequestHandlerFactory.h>
#include <Poco/Net/HTTPServer.h>
#include <Poco/Net/HTTPServerRequest.h>
#include <Poco/Net/HTTPServerResponse.h>
#include <Poco/Net/SecureServerSocket.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace ZOQ::Compiler {

struct TestAnswer {
    // The defaults make the type default constructible, which operator[] of the answer table
    // needs, and let tests write short forms such as {200, "arrived"}.
    TestAnswer(int status = 404, std::string body = {}, std::string location = {}, bool chunked = false)
        : status(status), body(std::move(body)), location(std::move(location)), chunked(chunked) {}

    int status;
    std::string body;
    std::string location; // sent as "Location" when not empty
    bool chunked;         // no Content-Length
};

class HttpsTestServer {
public:
    // Writes ca.pem, server.pem and server.key into folder; false on failure.
    static bool make_certificates(const std::filesystem::path& folder) {
        const std::string f = folder.string();
        const std::string command =
            "cd " + f +
            " && openssl req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out ca.pem -days 2 -subj "
            "/CN=zoq-test-ca && openssl req -newkey rsa:2048 -nodes -keyout server.key -out server.csr -subj "
            "/CN=localhost && printf 'subjectAltName=IP:127.0.0.1,DNS:localhost\\n' > san.txt && openssl x509 -req "
            "-in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -out server.pem -days 2 -extfile san.txt";
        return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
    }

    explicit HttpsTestServer(const std::filesystem::path& certificates) {
        Poco::Net::Context::Params params;
        params.privateKeyFile = (certificates / "server.key").string();
        params.certificateFile = (certificates / "server.pem").string();
        // Concerns client certificates: the server asks for none. Clients still verify the
        // server's.
        params.verificationMode = Poco::Net::Context::VERIFY_NONE;
        params.loadDefaultCAs = false;
        context_ = new Poco::Net::Context(Poco::Net::Context::TLS_SERVER_USE, params);
        // Port 0 lets the system pick a free port, which is read back for base().
        Poco::Net::SecureServerSocket socket(Poco::Net::SocketAddress("127.0.0.1", 0), 64, context_);
        port_ = socket.address().port();
        auto* parameters = new Poco::Net::HTTPServerParams;
        parameters->setMaxThreads(4);
        // Poco takes ownership of the factory and the parameters, so neither is deleted here.
        server_ = std::make_unique<Poco::Net::HTTPServer>(new Factory(*this), socket, parameters);
        server_->start();
    }
    // Stops the server while the mutex, table and log still exist. They are declared after server_
    // and would otherwise be destroyed before it.
    ~HttpsTestServer() { server_->stopAll(true); }

    std::string base() const { return "https://127.0.0.1:" + std::to_string(port_); }
    void answer(const std::string& target, TestAnswer answer) {
        std::lock_guard lock(mutex_);
        answers_[target] = std::move(answer);
    }
    // Returns a copy, so the caller can walk it without the lock while requests still arrive.
    std::vector<std::string> requests() const {
        std::lock_guard lock(mutex_);
        return requests_;
    }
    void clear_requests() {
        std::lock_guard lock(mutex_);
        requests_.clear();
    }

private:
    class Handler : public Poco::Net::HTTPRequestHandler {
    public:
        explicit Handler(HttpsTestServer& server) : server_(server) {}
        void handleRequest(Poco::Net::HTTPServerRequest& request, Poco::Net::HTTPServerResponse& response) override {
            TestAnswer answer(404, "not found");
            {
                // The lock covers only logging and lookup. The answer is copied out, so sending to
                // a slow client does not block other threads, and a replaced entry does not affect
                // this response.
                std::lock_guard lock(server_.mutex_);
                // Logged before the lookup, so targets without an answer appear too. A foreign
                // User-Agent turns "/big" into "/big (agent?)", which also breaks exact
                // comparisons of the log.
                server_.requests_.push_back(request.getURI() +
                                            (request.get("User-Agent", "") == "ZOQ" ? "" : " (agent?)"));
                if (const auto found = server_.answers_.find(request.getURI()); found != server_.answers_.end())
                    answer = found->second;
            }
            response.setStatus(Poco::Net::HTTPResponse::HTTPStatus(answer.status));
            if (!answer.location.empty()) response.set("Location", answer.location);
            if (answer.chunked)
                response.setChunkedTransferEncoding(true);
            else
                response.setContentLength64(answer.body.size());
            // send() writes the header and returns the body stream, so status and header fields
            // must be set before it.
            response.send().write(answer.body.data(), std::streamsize(answer.body.size()));
        }

    private:
        HttpsTestServer& server_;
    };

    class Factory : public Poco::Net::HTTPRequestHandlerFactory {
    public:
        explicit Factory(HttpsTestServer& server) : server_(server) {}
        Poco::Net::HTTPRequestHandler* createRequestHandler(const Poco::Net::HTTPServerRequest&) override {
            // Poco deletes the handler once the request is served.
            return new Handler(server_);
        }

    private:
        HttpsTestServer& server_;
    };

    Poco::Net::Context::Ptr context_;
    uint16_t port_ = 0;
    std::unique_ptr<Poco::Net::HTTPServer> server_;
    // Mutable because requests() is const and still has to lock.
    mutable std::mutex mutex_;
    std::map<std::string, TestAnswer> answers_;
    std::vector<std::string> requests_;
};

} // namespace ZOQ::Compiler
