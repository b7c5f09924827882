#pragma once

#include <optional>
#include <string>

namespace lumivane {

// The parts of an absolute URL, as the provider requests check them.
struct ProviderURL {
    std::string scheme;  // lower case
    std::string host;
    bool hasUser = false;
    bool hasPassword = false;
    bool hasQuery = false;
    bool hasFragment = false;

    // Nothing when the text is not an absolute URL.
    static std::optional<ProviderURL> parse(const std::string& text);
    // https to any host; plain http only when allowed and the host is exactly "localhost".
    bool passesSchemeCheck(bool allowsHttpToLocalhost) const;
};

// The text made safe for a URL query value (RFC 3986 unreserved characters kept).
std::string percentEncodedQueryValue(const std::string& text);

} // namespace lumivane
