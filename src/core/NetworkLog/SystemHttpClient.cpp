#include "core/NetworkLog/HttpClient.h"

#include <curl/curl.h>

#include <algorithm>
#include <cmath>
#include <exception>
#include <memory>
#include <mutex>

namespace lumivane {

namespace {

std::string lowercasedAscii(std::string_view text) {
    std::string out(text);
    for (auto& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

void initialiseCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct UrlParts {
    std::string scheme;
    std::string host;
};

std::optional<UrlParts> parseUrl(const std::string& url) {
    initialiseCurlOnce();
    std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> handle(curl_url(), curl_url_cleanup);
    if (!handle || curl_url_set(handle.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) return std::nullopt;
    UrlParts parts;
    char* value = nullptr;
    if (curl_url_get(handle.get(), CURLUPART_SCHEME, &value, 0) == CURLUE_OK && value) {
        parts.scheme = lowercasedAscii(value);
        curl_free(value);
    }
    value = nullptr;
    if (curl_url_get(handle.get(), CURLUPART_HOST, &value, 0) == CURLUE_OK && value) {
        parts.host = value;
        curl_free(value);
    }
    return parts;
}

bool isLoopbackHost(std::string_view host) {
    const std::string lower = lowercasedAscii(host);
    return lower == "localhost" || lower.ends_with(".localhost") || lower == "[::1]" || lower == "::1" ||
           lower.starts_with("127.");
}

UrlErrorCode codeFor(CURLcode code) {
    switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY: return UrlErrorCode::cannotFindHost;
    case CURLE_COULDNT_CONNECT: return UrlErrorCode::cannotConnectToHost;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_CIPHER: return UrlErrorCode::secureConnectionFailed;
    case CURLE_PEER_FAILED_VERIFICATION: return UrlErrorCode::serverCertificateUntrusted;
    case CURLE_SSL_CERTPROBLEM: return UrlErrorCode::clientCertificateRejected;
    case CURLE_URL_MALFORMAT: return UrlErrorCode::badURL;
    case CURLE_UNSUPPORTED_PROTOCOL: return UrlErrorCode::unsupportedURL;
    case CURLE_OPERATION_TIMEDOUT: return UrlErrorCode::timedOut;
    case CURLE_ABORTED_BY_CALLBACK: return UrlErrorCode::cancelled;
    case CURLE_TOO_MANY_REDIRECTS: return UrlErrorCode::httpTooManyRedirects;
    case CURLE_WEIRD_SERVER_REPLY: return UrlErrorCode::badServerResponse;
    case CURLE_BAD_CONTENT_ENCODING: return UrlErrorCode::cannotDecodeContentData;
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM: return UrlErrorCode::networkConnectionLost;
    default: return UrlErrorCode::unknown;
    }
}

bool isCredential(std::string_view name) {
    const auto lower = lowercasedAscii(name);
    return lower == "authorization" || lower == "cookie" || lower == "proxy-authorization";
}

// One attempt of a transfer: collects the head, decides whether this response is the final one and
// hands the body on.
struct Transfer {
    const HttpClient::Handlers* handlers = nullptr;
    const std::stop_token* stop = nullptr;
    const std::function<std::size_t(char*, std::size_t)>* bodyStream = nullptr;
    bool followsRedirects = true;
    bool willFollow = false;  // this response is a redirect we follow: its body is dropped
    bool headDelivered = false;
    bool stoppedByReader = false;
    HttpResponseHead head;
    std::int64_t received = 0;
    std::exception_ptr failure;
    CURL* curl = nullptr;

    void decide() {
        if (headDelivered || willFollow) return;
        long status = 0;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        char* effective = nullptr;
        curl_easy_getinfo(curl, CURLINFO_EFFECTIVE_URL, &effective);
        if (effective) head.url = effective;
        head.status = static_cast<int>(status);
        char* redirect = nullptr;
        curl_easy_getinfo(curl, CURLINFO_REDIRECT_URL, &redirect);
        if (followsRedirects && status >= 300 && status < 400 && redirect) {
            const auto parts = parseUrl(redirect);
            if (parts && parts->scheme == "https") {
                willFollow = true;
                return;
            }
        }
        headDelivered = true;
        if (handlers->onHead) handlers->onHead(head);
    }

    static std::size_t onHeader(char* data, std::size_t size, std::size_t count, void* user) {
        auto* self = static_cast<Transfer*>(user);
        const std::string_view line(data, size * count);
        if (line.starts_with("HTTP/")) {
            self->head.headers.clear();
            return size * count;
        }
        const auto colon = line.find(':');
        if (colon != std::string_view::npos) {
            auto value = line.substr(colon + 1);
            while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
            while (!value.empty() && (value.back() == '\r' || value.back() == '\n' || value.back() == ' '))
                value.remove_suffix(1);
            self->head.headers.emplace_back(std::string(line.substr(0, colon)), std::string(value));
        }
        return size * count;
    }

    static std::size_t onWrite(char* data, std::size_t size, std::size_t count, void* user) {
        auto* self = static_cast<Transfer*>(user);
        const std::size_t length = size * count;
        try {
            self->decide();
            if (self->willFollow) return length;
            self->received += static_cast<std::int64_t>(length);
            if (self->handlers->onBody && !self->handlers->onBody(std::string_view(data, length))) {
                self->stoppedByReader = true;
                return CURL_WRITEFUNC_ERROR;
            }
        } catch (...) {
            self->failure = std::current_exception();
            return CURL_WRITEFUNC_ERROR;
        }
        return length;
    }

    static std::size_t onRead(char* buffer, std::size_t size, std::size_t count, void* user) {
        auto* self = static_cast<Transfer*>(user);
        try {
            return (*self->bodyStream)(buffer, size * count);
        } catch (...) {
            self->failure = std::current_exception();
            return CURL_READFUNC_ABORT;
        }
    }

    static int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
        auto* self = static_cast<Transfer*>(user);
        return self->stop->stop_requested() ? 1 : 0;
    }
};

} // namespace

std::optional<std::string> headerValue(const HttpHeaders& headers, std::string_view name) {
    const auto wanted = lowercasedAscii(name);
    for (const auto& [key, value] : headers)
        if (lowercasedAscii(key) == wanted) return value;
    return std::nullopt;
}

std::string HttpRequest::host() const {
    const auto parts = parseUrl(url);
    if (!parts || parts->host.empty()) return "unknown";
    std::string host = parts->host;
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    return host;
}

void checkOutboundUrl(const std::string& url, bool allowsPlainHttpToLoopback) {
    const auto parts = parseUrl(url);
    if (!parts || parts->host.empty()) throw UrlError(UrlErrorCode::badURL, "The address is not valid.");
    if (parts->scheme == "https") return;
    if (parts->scheme == "http") {
        if (allowsPlainHttpToLoopback && isLoopbackHost(parts->host)) return;
        throw UrlError(UrlErrorCode::appTransportSecurityRequiresSecureConnection,
                       "Only secure (https) addresses are allowed.");
    }
    throw UrlError(UrlErrorCode::unsupportedURL, "The address uses a scheme that is not supported.");
}

HttpResponse HttpClient::send(const HttpRequest& request, std::stop_token stop) {
    HttpResponse response;
    Handlers handlers;
    handlers.onBody = [&](std::string_view piece) {
        response.body.append(piece);
        return true;
    };
    response.head = perform(request, handlers, std::move(stop)).head;
    return response;
}

SystemHttpClient::SystemHttpClient() : SystemHttpClient(Options{}) {}

SystemHttpClient::SystemHttpClient(Options options) : options_(std::move(options)) {
    initialiseCurlOnce();
}

SystemHttpClient::~SystemHttpClient() = default;

std::shared_ptr<HttpClient> SystemHttpClient::shared() {
    static const std::shared_ptr<HttpClient> client = std::make_shared<SystemHttpClient>();
    return client;
}

HttpClient::Result SystemHttpClient::perform(const HttpRequest& original, const Handlers& handlers,
                                             std::stop_token stop) {
    HttpRequest request = original;
    checkOutboundUrl(request.url, request.allowsPlainHttpToLoopback);
    if (stop.stop_requested()) throw UrlError(UrlErrorCode::cancelled, "The request was cancelled.");

    for (int redirects = 0;; ++redirects) {
        std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
        if (!curl) throw UrlError(UrlErrorCode::unknown, "The request could not be prepared.");
        CURL* handle = curl.get();
        Transfer transfer;
        transfer.handlers = &handlers;
        transfer.stop = &stop;
        transfer.bodyStream = &request.bodyStream;
        transfer.followsRedirects = request.followsRedirects;
        transfer.curl = handle;
        transfer.head.url = request.url;

        curl_easy_setopt(handle, CURLOPT_URL, request.url.c_str());
        curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 0L);
        curl_easy_setopt(handle, CURLOPT_NOPROXY, "127.0.0.1,localhost,::1");
        if (options_.caFile) curl_easy_setopt(handle, CURLOPT_CAINFO, options_.caFile->c_str());
        const long idle = std::max(1L, static_cast<long>(std::ceil(request.idleTimeoutSeconds)));
        curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, idle);
        curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, idle);
        curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, &Transfer::onHeader);
        curl_easy_setopt(handle, CURLOPT_HEADERDATA, &transfer);
        curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &Transfer::onWrite);
        curl_easy_setopt(handle, CURLOPT_WRITEDATA, &transfer);
        curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, &Transfer::onProgress);
        curl_easy_setopt(handle, CURLOPT_XFERINFODATA, &transfer);

        const std::string method = request.method.empty() ? "GET" : request.method;
        if (request.bodyStream) {
            curl_easy_setopt(handle, CURLOPT_POST, 1L);
            curl_easy_setopt(handle, CURLOPT_READFUNCTION, &Transfer::onRead);
            curl_easy_setopt(handle, CURLOPT_READDATA, &transfer);
            if (method != "POST") curl_easy_setopt(handle, CURLOPT_CUSTOMREQUEST, method.c_str());
        } else if (request.body) {
            curl_easy_setopt(handle, CURLOPT_POST, 1L);
            curl_easy_setopt(handle, CURLOPT_POSTFIELDS, request.body->data());
            curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body->size()));
            if (method != "POST") curl_easy_setopt(handle, CURLOPT_CUSTOMREQUEST, method.c_str());
        } else if (method == "HEAD") {
            curl_easy_setopt(handle, CURLOPT_NOBODY, 1L);
        } else if (method != "GET") {
            curl_easy_setopt(handle, CURLOPT_CUSTOMREQUEST, method.c_str());
        }

        std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headerList(nullptr, curl_slist_free_all);
        bool hasExpect = false;
        for (const auto& [name, value] : request.headers) {
            const std::string line = name + ": " + value;
            headerList.reset(curl_slist_append(headerList.release(), line.c_str()));
            if (lowercasedAscii(name) == "expect") hasExpect = true;
        }
        if (!hasExpect) headerList.reset(curl_slist_append(headerList.release(), "Expect:"));
        curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headerList.get());

        const CURLcode code = curl_easy_perform(handle);
        if (transfer.failure) std::rethrow_exception(transfer.failure);
        if (code != CURLE_OK) {
            if (transfer.stoppedByReader || (code == CURLE_ABORTED_BY_CALLBACK))
                throw UrlError(UrlErrorCode::cancelled, "The request was cancelled.");
            throw UrlError(codeFor(code), curl_easy_strerror(code));
        }
        transfer.decide();
        if (!transfer.willFollow) return Result{transfer.head, transfer.received};
        if (redirects + 1 > options_.maximumRedirects)
            throw UrlError(UrlErrorCode::httpTooManyRedirects, "The request was redirected too many times.");
        char* location = nullptr;
        curl_easy_getinfo(handle, CURLINFO_REDIRECT_URL, &location);
        const std::string next = location ? location : "";
        const auto fromHost = parseUrl(request.url);
        const auto toHost = parseUrl(next);
        if (!toHost) throw UrlError(UrlErrorCode::badURL, "The redirect address is not valid.");
        if (!fromHost || lowercasedAscii(fromHost->host) != lowercasedAscii(toHost->host))
            std::erase_if(request.headers, [](const auto& header) { return isCredential(header.first); });
        const int status = transfer.head.status;
        if (status == 303 || ((status == 301 || status == 302) && method == "POST")) {
            request.method = "GET";
            request.body.reset();
            request.bodyStream = nullptr;
        }
        request.url = next;
    }
}

} // namespace lumivane
