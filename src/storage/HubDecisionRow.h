#pragma once

#include "core/base/Uuid.h"

#include <cstdint>
#include <optional>
#include <string>

namespace lumivane {

// One decision of a meeting's written note as the index stores it.
struct HubDecisionRow {
    Uuid meetingID;
    std::int64_t ordinal = 0;
    std::string text;
    std::optional<std::int64_t> seconds;

    // Identity for lists: "<MEETING-UUID>.<ordinal>".
    std::string id() const { return meetingID.uuidString() + "." + std::to_string(ordinal); }

    bool operator==(const HubDecisionRow&) const = default;
};

} // namespace lumivane
