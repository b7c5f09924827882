#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lumivane {

// The URL-loading error codes the rest of the system reads (the values are the well-known ones, so
// texts such as "url-1001" mean the same everywhere).
enum class UrlErrorCode : int {
    unknown = -1,
    cancelled = -999,
    badURL = -1000,
    timedOut = -1001,
    unsupportedURL = -1002,
    cannotFindHost = -1003,
    cannotConnectToHost = -1004,
    networkConnectionLost = -1005,
    dnsLookupFailed = -1006,
    httpTooManyRedirects = -1007,
    resourceUnavailable = -1008,
    notConnectedToInternet = -1009,
    badServerResponse = -1011,
    cannotDecodeContentData = -1016,
    cannotParseResponse = -1017,
    internationalRoamingOff = -1018,
    dataNotAllowed = -1020,
    appTransportSecurityRequiresSecureConnection = -1022,
    cannotWriteToFile = -3003,
    secureConnectionFailed = -1200,
    serverCertificateHasBadDate = -1201,
    serverCertificateUntrusted = -1202,
    serverCertificateHasUnknownRoot = -1203,
    serverCertificateNotYetValid = -1204,
    clientCertificateRejected = -1205,
    clientCertificateRequired = -1206,
};

// A failed request: its code and a short description (never the request's headers or body).
class UrlError : public std::runtime_error {
public:
    UrlError(UrlErrorCode code, const std::string& description)
        : std::runtime_error(description), code_(code) {}
    UrlErrorCode code() const { return code_; }
    int rawCode() const { return static_cast<int>(code_); }

private:
    UrlErrorCode code_;
};

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

// The first header of that name, compared without regard to letter case.
std::optional<std::string> headerValue(const HttpHeaders& headers, std::string_view name);

struct HttpRequest {
    std::string method = "GET";
    std::string url;
    HttpHeaders headers;
    // The whole body; none for a request without one.
    std::optional<std::string> body;
    // A body produced while sending (its size is not known up front): fills the buffer, returns the
    // bytes written, 0 at the end.
    std::function<std::size_t(char* buffer, std::size_t capacity)> bodyStream;
    // Gives up when no byte moves for this long, and when connecting takes longer.
    double idleTimeoutSeconds = 60;
    // Plain http is refused except to this computer, where a Part allows it ("localhost" services).
    bool allowsPlainHttpToLoopback = false;
    // Follows redirects to https addresses; others end the request with the redirect as its response.
    bool followsRedirects = true;
    // Headers go again to the address a redirect leads to (a download's "Range" included), except
    // credentials ("Authorization", "Cookie", "Proxy-Authorization"), which never go to another host.

    // The host of the URL without user information or port; "unknown" when there is none.
    std::string host() const;
};

struct HttpResponseHead {
    int status = 0;
    std::string url;  // the address that answered, after redirects
    HttpHeaders headers;
    std::optional<std::string> header(std::string_view name) const { return headerValue(headers, name); }
};

struct HttpResponse {
    HttpResponseHead head;
    std::string body;
};

// The one HTTP client of the system. perform() runs one request on the calling thread: `onHead` is
// called once with the final response head before any body byte, `onBody` with each piece of the body
// as it arrives (returning false stops the transfer, which then fails as cancelled). A stop request on
// `stop`, from any thread, cancels the transfer. Throws UrlError.
class HttpClient {
public:
    struct Handlers {
        std::function<void(const HttpResponseHead&)> onHead;
        std::function<bool(std::string_view)> onBody;
    };
    struct Result {
        HttpResponseHead head;
        std::int64_t received = 0;  // body bytes delivered
    };

    virtual ~HttpClient() = default;
    virtual Result perform(const HttpRequest& request, const Handlers& handlers, std::stop_token stop = {}) = 0;

    // The whole body at once.
    HttpResponse send(const HttpRequest& request, std::stop_token stop = {});
};

// The libcurl client. Trusts the system's certificate authorities, or only `caFile` when given.
class SystemHttpClient final : public HttpClient {
public:
    struct Options {
        std::optional<std::filesystem::path> caFile;
        int maximumRedirects = 10;
    };
    SystemHttpClient();
    explicit SystemHttpClient(Options options);
    ~SystemHttpClient() override;

    Result perform(const HttpRequest& request, const Handlers& handlers, std::stop_token stop = {}) override;

    // The client every feature uses.
    static std::shared_ptr<HttpClient> shared();

private:
    Options options_;
};

// Checks a URL against the policy before anything is sent: https only, plain http only to this
// computer when allowed. Throws UrlError (badURL, unsupportedURL or
// appTransportSecurityRequiresSecureConnection).
void checkOutboundUrl(const std::string& url, bool allowsPlainHttpToLoopback);

} // namespace lumivane
