#pragma once

#include "core/Models/MeetingMetadata.h"
#include "core/base/Instant.h"

#include <cstdint>
#include <string>

namespace lumivane {

// Turns the library and the index into the dozu's input.
struct DozuInputBuilder {
    // Neither still recording nor paused, and not a short recording waiting for the keep decision.
    static bool isShown(const MeetingMetadata& meeting);
    // "yyyy-MM-dd" of the instant's calendar day in the time zone (an IANA identifier; an unknown one
    // counts as UTC).
    static std::string localDay(Instant instant, const std::string& timeZone);
    // Milliseconds since 1970, rounded down.
    static std::int64_t milliseconds(Instant instant);
};

} // namespace lumivane
