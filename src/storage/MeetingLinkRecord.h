#pragma once

#include "core/base/Uuid.h"

#include <cstdint>
#include <optional>

namespace lumivane {

// A link from a meeting's note to another meeting, or to a moment (whole seconds) of it.
struct MeetingLinkRecord {
    Uuid targetID;
    std::optional<std::int64_t> seconds;

    bool operator==(const MeetingLinkRecord&) const = default;
};

} // namespace lumivane
