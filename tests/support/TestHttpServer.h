#pragma once

#include <filesystem>
#include <memory>
#include <string>

namespace httplib {
class Server;
}

namespace lumivane::testing {

// A real HTTP or HTTPS server on 127.0.0.1 at an ephemeral port, serving on its own thread for the
// life of the object. Register handlers on server() before start(). For HTTPS a fresh self-signed
// certificate for 127.0.0.1 and localhost is made at construction; clients trust caCertificatePath().
class TestHttpServer {
public:
    enum class Scheme { http, https };

    explicit TestHttpServer(Scheme scheme = Scheme::http);
    ~TestHttpServer();
    TestHttpServer(const TestHttpServer&) = delete;
    TestHttpServer& operator=(const TestHttpServer&) = delete;

    httplib::Server& server() { return *server_; }

    // Binds and starts serving; returns once requests are accepted.
    void start();
    void stop();

    int port() const { return port_; }
    // "http://127.0.0.1:PORT" or "https://127.0.0.1:PORT".
    std::string baseUrl() const;
    const std::filesystem::path& caCertificatePath() const { return certificate_; }

private:
    Scheme scheme_;
    std::filesystem::path folder_;
    std::filesystem::path certificate_;
    std::filesystem::path key_;
    std::unique_ptr<httplib::Server> server_;
    std::unique_ptr<class ServerThread> thread_;
    int port_ = 0;
};

// Writes a self-signed certificate valid for 127.0.0.1 and localhost and its private key, both PEM.
void makeSelfSignedCertificate(const std::filesystem::path& certificate, const std::filesystem::path& key);

} // namespace lumivane::testing
