#include "core/NetworkLog/RecordedNetwork.h"

#include "support/TestHttpServer.h"

#include <httplib.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <sys/socket.h>
#include <netinet/in.h>
#include <unistd.h>

namespace lumivane {
namespace {

using testing::TestHttpServer;
using Outcome = NetworkEntry::Outcome;

// A port on 127.0.0.1 that nothing listens on.
int closedPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

// Lets a handler wait until the test is done with it, at most a few seconds.
struct Gate {
    std::mutex mutex;
    std::condition_variable changed;
    bool open = false;
    void wait() {
        std::unique_lock lock(mutex);
        changed.wait_for(lock, std::chrono::seconds(5), [&] { return open; });
    }
    void release() {
        std::lock_guard lock(mutex);
        open = true;
        changed.notify_all();
    }
};

class RecordedNetworkTest : public ::testing::Test {
protected:
    void SetUp() override {
        server.server().Post("/error", [](const httplib::Request&, httplib::Response& response) {
            response.status = 500;
            response.set_content(std::string(2048, 'e'), "text/plain");
        });
        server.server().Get("/hit", [this](const httplib::Request&, httplib::Response& response) {
            ++hits;
            response.set_content("ok", "text/plain");
        });
        server.server().Get("/stall", [this](const httplib::Request&, httplib::Response& response) {
            stall.wait();
            response.set_content("late", "text/plain");
        });
        server.server().Get("/to-file", [this](const httplib::Request&, httplib::Response& response) {
            response.status = 302;
            response.set_header("Location", "https://localhost:" + std::to_string(server.port()) + "/file");
        });
        server.server().Get("/to-plain", [](const httplib::Request&, httplib::Response& response) {
            response.status = 302;
            response.set_header("Location", "http://127.0.0.1:9/file");
        });
        server.server().Get("/file", [this](const httplib::Request& request, httplib::Response& response) {
            std::lock_guard lock(seenMutex);
            seenRange = request.get_header_value("Range");
            seenEncoding = request.get_header_value("Accept-Encoding");
            seenAuthorization = request.has_header("Authorization");
            response.status = 206;
            response.set_content("0123456789", "application/octet-stream");
        });
        server.server().Get("/endless", [this](const httplib::Request&, httplib::Response& response) {
            response.set_chunked_content_provider("application/octet-stream", [this](std::size_t, httplib::DataSink& sink) {
                for (int i = 0; i < 2000 && !stall.open; ++i) {
                    if (!sink.write(std::string(1024, 'x').data(), 1024)) return false;
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
                }
                sink.done();
                return true;
            });
        });
        server.start();
        client = std::make_shared<SystemHttpClient>(SystemHttpClient::Options{server.caCertificatePath(), 10});
    }
    void TearDown() override { stall.release(); }

    HttpRequest request(const std::string& path) {
        HttpRequest made;
        made.url = server.baseUrl() + path;
        return made;
    }

    TestHttpServer server{TestHttpServer::Scheme::https};
    std::shared_ptr<SystemHttpClient> client;
    std::shared_ptr<NetworkRecorder> recorder = NetworkRecorder::make();
    std::atomic<int> hits{0};
    Gate stall;
    std::mutex seenMutex;
    std::string seenRange, seenEncoding;
    bool seenAuthorization = false;
};

TEST_F(RecordedNetworkTest, AnErrorStatusIsAnAnswerWithItsBodyCounted) {
    auto post = request("/error");
    post.method = "POST";
    post.body = std::string(300, 'p');
    post.headers.emplace_back("Authorization", "Bearer sk-secret");
    const auto response =
        RecordedNetwork::data(post, {NetworkFeature::aiKey, {}, NetworkPurpose::note, "OpenAI"}, *client, *recorder);
    EXPECT_EQ(response.head.status, 500);
    const auto entry = recorder->allEntries().at(0);
    EXPECT_EQ(entry.outcome, Outcome::answered);
    EXPECT_EQ(entry.sent, 300);
    EXPECT_EQ(entry.received, 2048);
    EXPECT_EQ(entry.host, "127.0.0.1");
    EXPECT_EQ(entry.provider, "OpenAI");
    EXPECT_EQ(entry.toJSON().dump().find("sk-secret"), std::string::npos);
}

TEST_F(RecordedNetworkTest, RefusedConnectionIsNotSent) {
    HttpRequest refused;
    refused.url = "https://127.0.0.1:" + std::to_string(closedPort()) + "/";
    try {
        RecordedNetwork::data(refused, {NetworkFeature::webhook}, *client, *recorder);
        FAIL() << "expected an error";
    } catch (const UrlError& error) {
        EXPECT_EQ(error.code(), UrlErrorCode::cannotConnectToHost);
    }
    const auto entry = recorder->allEntries().at(0);
    EXPECT_EQ(entry.outcome, Outcome::notSent);
    EXPECT_EQ(entry.sent, 0);
    EXPECT_FALSE(entry.received);
}

TEST_F(RecordedNetworkTest, PlainHttpIsRefusedBeforeAnythingIsSent) {
    TestHttpServer plain;
    std::atomic<int> plainHits{0};
    plain.server().Get("/hit", [&](const httplib::Request&, httplib::Response& response) {
        ++plainHits;
        response.set_content("ok", "text/plain");
    });
    plain.start();
    HttpRequest insecure;
    insecure.url = plain.baseUrl() + "/hit";
    EXPECT_THROW(RecordedNetwork::data(insecure, {NetworkFeature::other}, *client, *recorder), UrlError);
    EXPECT_EQ(plainHits.load(), 0);
    EXPECT_EQ(recorder->allEntries().at(0).outcome, Outcome::notSent);

    insecure.allowsPlainHttpToLoopback = true;
    EXPECT_EQ(RecordedNetwork::data(insecure, {NetworkFeature::other}, *client, *recorder).body, "ok");
    EXPECT_EQ(plainHits.load(), 1);

    HttpRequest distant;
    distant.url = "http://example.invalid/";
    distant.allowsPlainHttpToLoopback = true;
    try {
        RecordedNetwork::data(distant, {NetworkFeature::other}, *client, *recorder);
        FAIL() << "expected an error";
    } catch (const UrlError& error) {
        EXPECT_EQ(error.code(), UrlErrorCode::appTransportSecurityRequiresSecureConnection);
    }
}

TEST_F(RecordedNetworkTest, UntrustedCertificateIsNotSent) {
    SystemHttpClient strict;
    EXPECT_THROW(RecordedNetwork::data(request("/hit"), {NetworkFeature::sync}, strict, *recorder), UrlError);
    EXPECT_EQ(recorder->allEntries().at(0).outcome, Outcome::notSent);
    EXPECT_EQ(hits.load(), 0);
}

TEST_F(RecordedNetworkTest, TimeOutAndCancellationFail) {
    auto slow = request("/stall");
    slow.idleTimeoutSeconds = 1;
    try {
        RecordedNetwork::data(slow, {NetworkFeature::other}, *client, *recorder);
        FAIL() << "expected a time-out";
    } catch (const UrlError& error) {
        EXPECT_EQ(error.code(), UrlErrorCode::timedOut);
    }
    EXPECT_EQ(recorder->allEntries().at(0).outcome, Outcome::failed);

    std::stop_source stop;
    auto pending = std::async(std::launch::async, [&] {
        return RecordedNetwork::data(request("/stall"), {NetworkFeature::other}, *client, *recorder, stop.get_token());
    });
    while (recorder->allEntries().size() < 2) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    stop.request_stop();
    ASSERT_EQ(pending.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    try {
        pending.get();
        FAIL() << "expected a cancellation";
    } catch (const UrlError& error) {
        EXPECT_EQ(error.code(), UrlErrorCode::cancelled);
    }
    EXPECT_EQ(recorder->allEntries().at(1).outcome, Outcome::failed);
}

TEST_F(RecordedNetworkTest, ChunksCarryRangeAcrossHttpsRedirectsButNotCredentials) {
    auto download = request("/to-file");
    download.headers = {{"Range", "bytes=0-"}, {"Accept-Encoding", "gzip"}, {"Authorization", "Bearer secret"}};
    auto chunks = RecordedNetwork::chunks(download, NetworkFeature::modelDownload, std::nullopt, client, *recorder);
    EXPECT_EQ(chunks.head.status, 206);
    std::string body;
    while (auto piece = chunks.body->next()) body += *piece;
    EXPECT_EQ(body, "0123456789");
    {
        std::lock_guard lock(seenMutex);
        EXPECT_EQ(seenRange, "bytes=0-");
        EXPECT_EQ(seenEncoding, "identity");
        EXPECT_FALSE(seenAuthorization);
    }
    chunks.body.reset();
    const auto entry = recorder->allEntries().at(0);
    EXPECT_EQ(entry.outcome, Outcome::answered);
    EXPECT_EQ(entry.received, 10);
}

TEST_F(RecordedNetworkTest, ARedirectToPlainHttpIsReturnedNotFollowed) {
    auto chunks = RecordedNetwork::chunks(request("/to-plain"), NetworkFeature::modelDownload, std::nullopt, client,
                                          *recorder);
    EXPECT_EQ(chunks.head.status, 302);
    while (chunks.body->next()) {
    }
}

TEST_F(RecordedNetworkTest, ReleasingAChunkStreamCancelsTheTransfer) {
    auto chunks = RecordedNetwork::chunks(request("/endless"), NetworkFeature::modelDownload, std::nullopt, client,
                                          *recorder);
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(chunks.body->next());
    chunks.body.reset();
    const auto entry = recorder->allEntries().at(0);
    EXPECT_EQ(entry.outcome, Outcome::failed);
    ASSERT_TRUE(entry.received);
    EXPECT_GT(*entry.received, 0);
    EXPECT_LT(*entry.received, 2000 * 1024);
}

TEST_F(RecordedNetworkTest, ASlowReaderLosesNothing) {
    stall.release();  // the endless body now ends after its first loop check
    auto chunks = RecordedNetwork::chunks(request("/file"), NetworkFeature::modelDownload, std::nullopt, client,
                                          *recorder);
    std::string body;
    while (auto piece = chunks.body->next()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        body += *piece;
    }
    EXPECT_EQ(body, "0123456789");
}

TEST_F(RecordedNetworkTest, BytesStayPendingUntilTheCallerFinishes) {
    auto streamed = RecordedNetwork::bytes(request("/hit"), {NetworkFeature::aiKey}, client, *recorder);
    std::string body;
    while (auto piece = streamed.stream->next()) body += *piece;
    EXPECT_EQ(body, "ok");
    EXPECT_EQ(recorder->allEntries().at(0).outcome, Outcome::pending);
    streamed.call.finish(streamed.stream->received(), Outcome::answered);
    EXPECT_EQ(recorder->allEntries().at(0).received, 2);
}

TEST_F(RecordedNetworkTest, WebSocketIsOneUnmeasuredEntry) {
    RecordedNetwork::webSocket(request("/socket"), NetworkFeature::sync, *recorder);
    RecordedNetwork::webSocket(request("/socket"), NetworkFeature::sync, *recorder);
    const auto entries = recorder->allEntries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].outcome, Outcome::answered);
    EXPECT_FALSE(entries[0].sent);
}

TEST(RecordedNetworkSizesTest, SentBytesAndHosts) {
    HttpRequest request;
    EXPECT_EQ(request.host(), "unknown");
    request.url = "https://user:pw@API.example.com:8443/path?key=secret";
    EXPECT_EQ(NetworkRecorder::cleanHost(request.host()), "api.example.com");
    EXPECT_EQ(RecordedNetwork::sentBytes(request), 0);
    request.body = "";
    EXPECT_EQ(RecordedNetwork::sentBytes(request), 0);
    request.body = "abc";
    EXPECT_EQ(RecordedNetwork::sentBytes(request), 3);
    request.bodyStream = [](char*, std::size_t) { return std::size_t{0}; };
    EXPECT_FALSE(RecordedNetwork::sentBytes(request));
}

} // namespace
} // namespace lumivane
