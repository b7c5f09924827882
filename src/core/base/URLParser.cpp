#include "core/base/URLParser.h"

#include "core/base/Text.h"

#include <curl/curl.h>

#include <memory>

namespace lumivane {

namespace {

using Handle = std::unique_ptr<CURLU, decltype(&curl_url_cleanup)>;

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool hasWellFormedEscapes(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') continue;
        if (i + 2 >= text.size() || hexValue(text[i + 1]) < 0 || hexValue(text[i + 2]) < 0) return false;
        i += 2;
    }
    return true;
}

std::optional<std::string> part(const Handle& handle, CURLUPart which) {
    char* value = nullptr;
    if (curl_url_get(handle.get(), which, &value, 0) != CURLUE_OK || !value) return std::nullopt;
    std::string text(value);
    curl_free(value);
    return text;
}

std::string lowercasedAscii(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// The scheme of an absolute URL: a letter, then letters, digits, "+", "-" or "."; nothing without one.
std::optional<std::string> schemeOf(std::string_view text) {
    const auto colon = text.find(':');
    if (colon == std::string_view::npos || colon == 0) return std::nullopt;
    const auto isLetter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    if (!isLetter(text[0])) return std::nullopt;
    for (std::size_t i = 1; i < colon; ++i) {
        const char c = text[i];
        if (!isLetter(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.') return std::nullopt;
    }
    return lowercasedAscii(std::string(text.substr(0, colon)));
}

// A URL without an authority ("mailto:a@b.example", "x:///path"): curl reads only URLs with a host,
// so these are split here by the generic syntax.
std::optional<ParsedURL> splitWithoutAuthority(std::string_view text, std::string scheme) {
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte == 0x7f) return std::nullopt;
    }
    std::string_view rest = text.substr(scheme.size() + 1);
    if (rest.starts_with("//")) rest.remove_prefix(2);
    ParsedURL url;
    url.scheme = std::move(scheme);
    if (const auto hash = rest.find('#'); hash != std::string_view::npos) {
        url.fragment = std::string(rest.substr(hash + 1));
        rest = rest.substr(0, hash);
    }
    if (const auto question = rest.find('?'); question != std::string_view::npos) {
        url.query = std::string(rest.substr(question + 1));
        rest = rest.substr(0, question);
    }
    url.path = std::string(rest);
    if (!hasWellFormedEscapes(url.path) || (url.query && !hasWellFormedEscapes(*url.query))) return std::nullopt;
    return url;
}

} // namespace

std::optional<ParsedURL> parseURL(std::string_view text) {
    // curl reads up to a NUL; a NUL inside the text would silently cut the URL short.
    if (text.find('\0') != std::string_view::npos) return std::nullopt;
    auto scheme = schemeOf(text);
    if (!scheme) return std::nullopt;
    const std::string_view afterScheme = text.substr(scheme->size() + 1);
    const bool hasAuthority = afterScheme.starts_with("//") && afterScheme.size() > 2 &&
                              afterScheme[2] != '/' && afterScheme[2] != '?' && afterScheme[2] != '#';
    if (!hasAuthority) return splitWithoutAuthority(text, std::move(*scheme));

    Handle handle(curl_url(), curl_url_cleanup);
    if (!handle) return std::nullopt;
    const std::string input(text);
    // Any scheme, the path exactly as written (no "." or ".." folded away), nothing guessed.
    const unsigned int flags = CURLU_NON_SUPPORT_SCHEME | CURLU_PATH_AS_IS;
    if (curl_url_set(handle.get(), CURLUPART_URL, input.c_str(), flags) != CURLUE_OK) return std::nullopt;

    ParsedURL url;
    url.scheme = std::move(*scheme);
    url.host = part(handle, CURLUPART_HOST).value_or("");
    url.path = part(handle, CURLUPART_PATH).value_or("/");
    url.query = part(handle, CURLUPART_QUERY);
    url.fragment = part(handle, CURLUPART_FRAGMENT);
    if (!hasWellFormedEscapes(url.path) || (url.query && !hasWellFormedEscapes(*url.query))) return std::nullopt;
    return url;
}

std::optional<std::string> percentDecoded(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        if (i + 2 >= text.size()) return std::nullopt;
        const int high = hexValue(text[i + 1]);
        const int low = hexValue(text[i + 2]);
        if (high < 0 || low < 0) return std::nullopt;
        out += static_cast<char>(high << 4 | low);
        i += 2;
    }
    if (!isValidUTF8(out)) return std::nullopt;
    return out;
}

} // namespace lumivane
