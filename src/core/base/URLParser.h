#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace lumivane {

// An absolute URL split into its parts, nothing resolved against a base and nothing decoded.
struct ParsedURL {
    std::string scheme;               // lower-cased
    std::string host;                 // as written, empty when the URL names none
    std::string path;                 // percent-encoded, as written (curl gives "/" for an empty one)
    std::optional<std::string> query; // percent-encoded, without the "?"
    std::optional<std::string> fragment;

    bool operator==(const ParsedURL&) const = default;
};

// The one URL parser of the core library, on curl's URL API. Nothing when `text` is not an absolute URL:
// relative references, blanks and control characters, bad percent escapes, bad ports. Dot segments
// in the path are kept as written.
std::optional<ParsedURL> parseURL(std::string_view text);

// `text` with its percent escapes decoded ("+" stays "+"); nothing when an escape is malformed or
// the decoded bytes are not UTF-8.
std::optional<std::string> percentDecoded(std::string_view text);

} // namespace lumivane
