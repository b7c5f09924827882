#include "core/AIProviders/ProviderURL.h"

#include <curl/curl.h>

#include <memory>

namespace lumivane {

namespace {

std::optional<std::string> part(CURLU* handle, CURLUPart which) {
    char* value = nullptr;
    if (curl_url_get(handle, which, &value, 0) != CURLUE_OK || !value) return std::nullopt;
    std::string text(value);
    curl_free(value);
    return text;
}

} // namespace

std::optional<ProviderURL> ProviderURL::parse(const std::string& text) {
    std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> handle(curl_url(), curl_url_cleanup);
    if (!handle || curl_url_set(handle.get(), CURLUPART_URL, text.c_str(), 0) != CURLUE_OK) return std::nullopt;
    ProviderURL url;
    url.scheme = part(handle.get(), CURLUPART_SCHEME).value_or("");
    for (auto& c : url.scheme)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    url.host = part(handle.get(), CURLUPART_HOST).value_or("");
    url.hasUser = part(handle.get(), CURLUPART_USER).has_value();
    url.hasPassword = part(handle.get(), CURLUPART_PASSWORD).has_value();
    url.hasQuery = part(handle.get(), CURLUPART_QUERY).has_value();
    url.hasFragment = part(handle.get(), CURLUPART_FRAGMENT).has_value();
    return url;
}

bool ProviderURL::passesSchemeCheck(bool allowsHttpToLocalhost) const {
    if (scheme == "https") return true;
    return allowsHttpToLocalhost && scheme == "http" && host == "localhost";
}

std::string percentEncodedQueryValue(const std::string& text) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (const unsigned char c : text) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
            c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

} // namespace lumivane
