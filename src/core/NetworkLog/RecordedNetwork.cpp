#include "core/NetworkLog/RecordedNetwork.h"

#include <chrono>

namespace lumivane {

namespace {

constexpr auto backPressureStep = std::chrono::milliseconds(10);

} // namespace

HttpBodyStream::HttpBodyStream(std::shared_ptr<HttpClient> client, HttpRequest request, std::stop_token stop,
                               EndHandler onEnd) {
    if (stop.stop_possible())
        callerStop_.emplace(stop, std::function<void()>([this] { cancel(); }));
    worker_ = std::thread([this, client = std::move(client), request = std::move(request),
                           onEnd = std::move(onEnd)]() mutable { run(std::move(client), std::move(request), std::move(onEnd)); });
}

HttpBodyStream::~HttpBodyStream() {
    callerStop_.reset();
    cancel();
    if (worker_.joinable()) worker_.join();
}

void HttpBodyStream::cancel() {
    transferStop_.request_stop();
    changed_.notify_all();
}

void HttpBodyStream::run(std::shared_ptr<HttpClient> client, HttpRequest request, EndHandler onEnd) {
    HttpClient::Handlers handlers;
    handlers.onHead = [this](const HttpResponseHead& head) {
        std::lock_guard guard(mutex_);
        head_ = head;
        changed_.notify_all();
    };
    const auto stop = transferStop_.get_token();
    handlers.onBody = [this, stop](std::string_view piece) {
        std::unique_lock guard(mutex_);
        received_ += static_cast<std::int64_t>(piece.size());
        // Hold the transfer back while the reader is behind; wake in small steps to notice a stop.
        while (pieces_.size() >= bufferLimit && !stop.stop_requested())
            changed_.wait_for(guard, backPressureStep);
        if (stop.stop_requested()) return false;
        pieces_.emplace_back(piece);
        changed_.notify_all();
        return true;
    };
    std::exception_ptr error;
    try {
        client->perform(request, handlers, stop);
    } catch (...) {
        error = std::current_exception();
    }
    std::int64_t received;
    {
        std::lock_guard guard(mutex_);
        ended_ = true;
        error_ = error;
        received = received_;
        changed_.notify_all();
    }
    if (onEnd) {
        try {
            onEnd(received, error);
        } catch (...) {
            // The log's bookkeeping must never take the transfer thread down.
        }
    }
}

const HttpResponseHead& HttpBodyStream::head() {
    std::unique_lock guard(mutex_);
    changed_.wait(guard, [&] { return head_.has_value() || ended_; });
    if (!head_) {
        if (error_) std::rethrow_exception(error_);
        throw UrlError(UrlErrorCode::badServerResponse, "The server gave no response.");
    }
    return *head_;
}

std::optional<std::string> HttpBodyStream::next(std::stop_token stop) {
    std::unique_lock guard(mutex_);
    while (pieces_.empty() && !ended_) {
        if (stop.stop_requested()) {
            guard.unlock();
            cancel();
            throw UrlError(UrlErrorCode::cancelled, "The request was cancelled.");
        }
        changed_.wait_for(guard, std::chrono::milliseconds(50));
    }
    if (!pieces_.empty()) {
        std::string piece = std::move(pieces_.front());
        pieces_.pop_front();
        changed_.notify_all();
        return piece;
    }
    if (error_) std::rethrow_exception(error_);
    return std::nullopt;
}

std::int64_t HttpBodyStream::received() const {
    std::lock_guard guard(mutex_);
    return received_;
}

std::optional<std::int64_t> RecordedNetwork::sentBytes(const HttpRequest& request) {
    if (request.bodyStream) return std::nullopt;
    if (request.body) return static_cast<std::int64_t>(request.body->size());
    return 0;
}

NetworkEntry::Outcome RecordedNetwork::outcome(UrlErrorCode code) {
    switch (code) {
    case UrlErrorCode::notConnectedToInternet:
    case UrlErrorCode::cannotFindHost:
    case UrlErrorCode::dnsLookupFailed:
    case UrlErrorCode::cannotConnectToHost:
    case UrlErrorCode::dataNotAllowed:
    case UrlErrorCode::internationalRoamingOff:
    case UrlErrorCode::secureConnectionFailed:
    case UrlErrorCode::badURL:
    case UrlErrorCode::unsupportedURL:
    case UrlErrorCode::appTransportSecurityRequiresSecureConnection:
    case UrlErrorCode::serverCertificateUntrusted:
    case UrlErrorCode::serverCertificateHasBadDate:
    case UrlErrorCode::serverCertificateHasUnknownRoot:
    case UrlErrorCode::serverCertificateNotYetValid:
    case UrlErrorCode::clientCertificateRejected:
    case UrlErrorCode::clientCertificateRequired: return NetworkEntry::Outcome::notSent;
    default: return NetworkEntry::Outcome::failed;
    }
}

NetworkEntry::Outcome RecordedNetwork::outcome(std::exception_ptr error) {
    try {
        if (error) std::rethrow_exception(error);
    } catch (const UrlError& urlError) {
        return outcome(urlError.code());
    } catch (...) {
    }
    return NetworkEntry::Outcome::failed;
}

HttpResponse RecordedNetwork::data(const HttpRequest& request, const RecordedRequestInfo& info, HttpClient& client,
                                   NetworkRecorder& recorder, std::stop_token stop) {
    const auto call = recorder.begin(info.feature, request.host(), sentBytes(request), info.meetings, info.purpose,
                                     info.provider);
    try {
        auto response = client.send(request, std::move(stop));
        call.finish(static_cast<std::int64_t>(response.body.size()), NetworkEntry::Outcome::answered);
        return response;
    } catch (...) {
        call.finish(std::nullopt, outcome(std::current_exception()));
        throw;
    }
}

RecordedNetwork::RecordedBytes RecordedNetwork::bytes(const HttpRequest& request, const RecordedRequestInfo& info,
                                                      std::shared_ptr<HttpClient> client, NetworkRecorder& recorder,
                                                      std::stop_token stop) {
    const auto call = recorder.begin(info.feature, request.host(), sentBytes(request), info.meetings, info.purpose,
                                     info.provider);
    try {
        auto stream = std::make_unique<HttpBodyStream>(std::move(client), request, std::move(stop), nullptr);
        auto head = stream->head();
        return RecordedBytes{std::move(stream), std::move(head), call};
    } catch (...) {
        call.finish(std::nullopt, outcome(std::current_exception()));
        throw;
    }
}

RecordedNetwork::RecordedChunks RecordedNetwork::chunks(const HttpRequest& original, NetworkFeature feature,
                                                        std::optional<NetworkPurpose> purpose,
                                                        std::shared_ptr<HttpClient> client, NetworkRecorder& recorder,
                                                        std::stop_token stop) {
    HttpRequest request = original;
    std::erase_if(request.headers, [](const auto& header) {
        std::string name = header.first;
        for (auto& c : name)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        return name == "accept-encoding";
    });
    // Asking for the bytes as stored keeps the count equal to the size of the file.
    request.headers.emplace_back("Accept-Encoding", "identity");
    request.idleTimeoutSeconds = 60;
    request.followsRedirects = true;

    const auto call = recorder.begin(feature, request.host(), sentBytes(request), {}, purpose, std::nullopt);
    try {
        auto body = std::make_unique<HttpBodyStream>(
            std::move(client), request, std::move(stop), [call](std::int64_t received, std::exception_ptr error) {
                call.finish(received, error ? outcome(error) : NetworkEntry::Outcome::answered);
            });
        auto head = body->head();
        return RecordedChunks{std::move(head), std::move(body)};
    } catch (...) {
        call.finish(std::nullopt, outcome(std::current_exception()));
        throw;
    }
}

void RecordedNetwork::webSocket(const HttpRequest& request, NetworkFeature feature, NetworkRecorder& recorder) {
    recorder.recordUnmeasured(feature, request.host(), {}, std::nullopt, 0);
}

} // namespace lumivane
