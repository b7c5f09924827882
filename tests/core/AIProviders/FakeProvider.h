#pragma once

#include "core/AIProviders/AIProviderSession.h"
#include "support/TestHttpServer.h"

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace lumivane::testing {

// A real loopback server playing a cloud AI vendor: it records each request and answers from a script.
class FakeProvider {
public:
    struct Request {
        std::string method;
        std::string path;
        std::string query;
        httplib::Headers headers;
        std::string body;
        nlohmann::json json() const { return nlohmann::json::parse(body, nullptr, false); }
        std::string header(const std::string& name) const {
            const auto found = headers.find(name);
            return found == headers.end() ? "" : found->second;
        }
    };
    struct Reply {
        int status = 200;
        std::string contentType = "application/json";
        // Sent one after another, each as its own chunk.
        std::vector<std::string> chunks;
        std::chrono::milliseconds pause{0};
        // Keeps sending keep-alive comments until the client goes away.
        bool endless = false;
    };

    explicit FakeProvider(TestHttpServer::Scheme scheme = TestHttpServer::Scheme::https) : server_(scheme) {
        const auto handler = [this](const httplib::Request& request, httplib::Response& response) {
            Reply reply;
            {
                std::lock_guard guard(mutex_);
                std::string query;
                for (const auto& [name, value] : request.params) query += (query.empty() ? "" : "&") + name + "=" + value;
                requests_.push_back({request.method, request.path, query, request.headers, request.body});
                if (!replies_.empty()) {
                    reply = replies_.front();
                    replies_.pop_front();
                }
            }
            response.status = reply.status;
            auto shared = std::make_shared<Reply>(std::move(reply));
            response.set_chunked_content_provider(
                shared->contentType, [shared, this](std::size_t, httplib::DataSink& sink) {
                    for (const auto& chunk : shared->chunks) {
                        if (shared->pause.count()) std::this_thread::sleep_for(shared->pause);
                        if (!sink.write(chunk.data(), chunk.size())) return false;
                    }
                    while (shared->endless && !stopping_) {
                        std::this_thread::sleep_for(std::chrono::milliseconds(20));
                        if (!sink.write(": ping\n", 7)) return false;
                    }
                    sink.done();
                    return true;
                });
        };
        server_.server().Post(".*", handler);
        server_.server().Get(".*", handler);
        server_.start();
    }
    ~FakeProvider() {
        stopping_ = true;
        server_.stop();
    }

    void reply(Reply reply) {
        std::lock_guard guard(mutex_);
        replies_.push_back(std::move(reply));
    }
    void replyJSON(int status, const std::string& body) { reply({status, "application/json", {body}}); }
    void replyEvents(std::vector<std::string> chunks, std::chrono::milliseconds pause = {}) {
        reply({200, "text/event-stream", std::move(chunks), pause});
    }

    std::vector<Request> requests() const {
        std::lock_guard guard(mutex_);
        return requests_;
    }
    std::size_t requestCount() const { return requests().size(); }

    std::string baseUrl() const { return server_.baseUrl(); }
    int port() const { return server_.port(); }

    // A session that trusts this server's certificate, with every vendor pointed at it.
    AIProviderSession session(std::shared_ptr<NetworkRecorder> recorder = NetworkRecorder::make()) const {
        AIProviderSession session;
        SystemHttpClient::Options options;
        options.caFile = server_.caCertificatePath();
        session.client = std::make_shared<SystemHttpClient>(options);
        session.recorder = std::move(recorder);
        session.hosts.anthropic = session.hosts.openAI = session.hosts.xai = session.hosts.google = baseUrl();
        return session;
    }

private:
    mutable std::mutex mutex_;
    std::vector<Request> requests_;
    std::deque<Reply> replies_;
    std::atomic<bool> stopping_{false};
    TestHttpServer server_;  // last: its threads use the members above
};

} // namespace lumivane::testing
