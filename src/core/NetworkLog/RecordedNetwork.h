#pragma once

#include "core/NetworkLog/HttpClient.h"
#include "core/NetworkLog/NetworkRecorder.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>

namespace lumivane {

// Who sends a recorded request and for what; the meetings bound on the calling thread
// (NetworkRecorder::withMeetings) are added by the recorder.
struct RecordedRequestInfo {
    NetworkFeature feature = NetworkFeature::other;
    std::vector<Uuid> meetings;
    std::optional<NetworkPurpose> purpose;
    std::optional<std::string> provider;
};

// A response body read piece by piece while the transfer runs on a thread of its own. At most 64
// pieces wait unread; the transfer is held back until the reader catches up. Destroying the stream or
// calling cancel() stops the transfer.
class HttpBodyStream {
public:
    static constexpr std::size_t bufferLimit = 64;
    // Called once on the transfer's thread when it ends: bytes received and the error, if any.
    using EndHandler = std::function<void(std::int64_t received, std::exception_ptr error)>;

    HttpBodyStream(std::shared_ptr<HttpClient> client, HttpRequest request, std::stop_token stop, EndHandler onEnd);
    ~HttpBodyStream();
    HttpBodyStream(const HttpBodyStream&) = delete;
    HttpBodyStream& operator=(const HttpBodyStream&) = delete;

    // Waits for the response head; throws the request's error when it fails first.
    const HttpResponseHead& head();
    // The next piece of the body; nullopt at its end. Throws the transfer's error, or UrlError
    // cancelled when `stop` is requested while waiting.
    std::optional<std::string> next(std::stop_token stop = {});
    void cancel();
    // Body bytes received so far.
    std::int64_t received() const;

private:
    void run(std::shared_ptr<HttpClient> client, HttpRequest request, EndHandler onEnd);

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::string> pieces_;
    std::optional<HttpResponseHead> head_;
    std::exception_ptr error_;
    bool ended_ = false;
    std::int64_t received_ = 0;
    std::stop_source transferStop_;
    std::optional<std::stop_callback<std::function<void()>>> callerStop_;
    std::thread worker_;
};

// Every outbound HTTP request is sent through one of these: each opens one network-log entry before
// the request leaves and closes it with the bytes received and the outcome. Errors are recorded and
// passed on unchanged.
struct RecordedNetwork {
    // The whole body at once. Any HTTP status is "answered".
    static HttpResponse data(const HttpRequest& request, const RecordedRequestInfo& info, HttpClient& client,
                             NetworkRecorder& recorder, std::stop_token stop = {});

    struct RecordedBytes {
        std::unique_ptr<HttpBodyStream> stream;
        HttpResponseHead head;
        NetworkCall call;  // the caller finishes it when it has read the stream
    };
    // The body as a stream, for streamed answers; the entry stays pending until the caller finishes it.
    static RecordedBytes bytes(const HttpRequest& request, const RecordedRequestInfo& info,
                               std::shared_ptr<HttpClient> client, NetworkRecorder& recorder,
                               std::stop_token stop = {});

    struct RecordedChunks {
        HttpResponseHead head;
        std::unique_ptr<HttpBodyStream> body;
    };
    // A download: "Accept-Encoding: identity", "Range" carried across https redirects, the entry
    // finished when the transfer ends (cancelled by the reader included).
    static RecordedChunks chunks(const HttpRequest& request, NetworkFeature feature,
                                 std::optional<NetworkPurpose> purpose, std::shared_ptr<HttpClient> client,
                                 NetworkRecorder& recorder, std::stop_token stop = {});

    // A web socket is recorded as one unmeasured entry when it is made; there is no socket client yet.
    static void webSocket(const HttpRequest& request, NetworkFeature feature, NetworkRecorder& recorder);

    static std::optional<std::int64_t> sentBytes(const HttpRequest& request);
    static NetworkEntry::Outcome outcome(std::exception_ptr error);
    static NetworkEntry::Outcome outcome(UrlErrorCode code);
};

} // namespace lumivane
