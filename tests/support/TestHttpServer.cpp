#include "support/TestHttpServer.h"

#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <random>
#include <stdexcept>
#include <thread>

namespace lumivane::testing {

class ServerThread {
public:
    explicit ServerThread(httplib::Server& server) : server_(server), thread_([this] { server_.listen_after_bind(); }) {}
    ~ServerThread() {
        server_.stop();
        thread_.join();
    }

private:
    httplib::Server& server_;
    std::thread thread_;
};

namespace {

template <typename T, void (*Free)(T*)>
struct OpenSslPtr {
    T* value;
    explicit OpenSslPtr(T* v) : value(v) {
        if (!value) throw std::runtime_error("OpenSSL allocation failed");
    }
    ~OpenSslPtr() { Free(value); }
    OpenSslPtr(const OpenSslPtr&) = delete;
    OpenSslPtr& operator=(const OpenSslPtr&) = delete;
};

void addExtension(X509* cert, int nid, const char* value) {
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, cert, cert, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    if (!extension) throw std::runtime_error("bad certificate extension");
    X509_add_ext(cert, extension, -1);
    X509_EXTENSION_free(extension);
}

void writePem(const std::filesystem::path& path, const std::function<int(FILE*)>& write) {
    FILE* file = std::fopen(path.c_str(), "w");
    if (!file) throw std::runtime_error("cannot write " + path.string());
    const int ok = write(file);
    std::fclose(file);
    if (ok != 1) throw std::runtime_error("cannot encode " + path.string());
}

} // namespace

void makeSelfSignedCertificate(const std::filesystem::path& certificate, const std::filesystem::path& key) {
    OpenSslPtr<EVP_PKEY, EVP_PKEY_free> pkey(EVP_EC_gen("P-256"));
    OpenSslPtr<X509, X509_free> cert(X509_new());
    X509_set_version(cert.value, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.value), static_cast<long>(std::random_device{}() & 0x7fffffff));
    X509_gmtime_adj(X509_getm_notBefore(cert.value), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.value), 7L * 24 * 3600);
    X509_set_pubkey(cert.value, pkey.value);
    X509_NAME* name = X509_get_subject_name(cert.value);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("Lumivane test server"), -1, -1, 0);
    X509_set_issuer_name(cert.value, name);
    addExtension(cert.value, NID_basic_constraints, "critical,CA:TRUE");
    addExtension(cert.value, NID_key_usage, "critical,digitalSignature,keyCertSign");
    addExtension(cert.value, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
    addExtension(cert.value, NID_subject_key_identifier, "hash");
    if (X509_sign(cert.value, pkey.value, EVP_sha256()) == 0) throw std::runtime_error("cannot sign certificate");
    writePem(certificate, [&](FILE* f) { return PEM_write_X509(f, cert.value); });
    writePem(key, [&](FILE* f) { return PEM_write_PrivateKey(f, pkey.value, nullptr, nullptr, 0, nullptr, nullptr); });
}

TestHttpServer::TestHttpServer(Scheme scheme) : scheme_(scheme) {
    if (scheme_ == Scheme::https) {
        std::string pattern = (std::filesystem::temp_directory_path() / "lumivane-tls-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        folder_ = pattern;
        certificate_ = folder_ / "server.pem";
        key_ = folder_ / "server.key";
        makeSelfSignedCertificate(certificate_, key_);
        server_ = std::make_unique<httplib::SSLServer>(certificate_.c_str(), key_.c_str());
    } else {
        server_ = std::make_unique<httplib::Server>();
    }
    if (!server_->is_valid()) throw std::runtime_error("test server could not be set up");
}

TestHttpServer::~TestHttpServer() {
    stop();
    if (!folder_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
}

void TestHttpServer::start() {
    if (thread_) return;
    port_ = server_->bind_to_any_port("127.0.0.1");
    if (port_ <= 0) throw std::runtime_error("test server could not bind");
    thread_ = std::make_unique<ServerThread>(*server_);
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!server_->is_running()) {
        if (std::chrono::steady_clock::now() > limit) throw std::runtime_error("test server did not start");
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void TestHttpServer::stop() { thread_.reset(); }

std::string TestHttpServer::baseUrl() const {
    return std::string(scheme_ == Scheme::https ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_);
}

} // namespace lumivane::testing
