#pragma once

#include "core/base/Instant.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumivane {

// The conflict copies that sync leaves beside a meeting file:
// "<document>.conflict-<node>-<15-digit millis>-<counter>-<node>.<extension>".
struct SyncConflictCopies {
    struct Parsed {
        std::string documentName;
        std::string node;
        Instant writtenAt;
        bool operator==(const Parsed&) const = default;
    };

    struct Copy {
        std::filesystem::path url;
        std::string documentName;
        std::string deviceNode;
        Instant writtenAt;

        std::string id() const { return url.filename().string(); }
        std::string documentLabel() const;
        bool operator==(const Copy&) const = default;
    };

    static std::optional<Parsed> parse(std::string_view fileName);
    static bool isConflictFileName(std::string_view fileName) { return parse(fileName).has_value(); }
    // The copies in `folder`, latest first; an unreadable folder gives none.
    static std::vector<Copy> find(const std::filesystem::path& folder);
};

} // namespace lumivane
