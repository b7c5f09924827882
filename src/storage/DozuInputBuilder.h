#pragma once

#include "core/Models/MeetingMetadata.h"
#include "core/base/Instant.h"
#include "dozu_map/DozuInput.h"

#include <cstdint>
#include <string>

namespace lumivane {

class MeetingDatabase;

// Turns the library and the index into the dozu's input.
struct DozuInputBuilder {
    // Neither still recording nor paused, and not a short recording waiting for the keep decision.
    static bool isShown(const MeetingMetadata& meeting);
    // "yyyy-MM-dd" of the instant's calendar day in the time zone (an IANA identifier; an unknown one
    // counts as UTC).
    static std::string localDay(Instant instant, const std::string& timeZone);
    // Milliseconds since 1970, rounded down.
    static std::int64_t milliseconds(Instant instant);
    // For an input without ticks: sets `todosDone` of every item of `month` ("yyyy-MM") from the ticked
    // to-dos of its stored written note and typed notes. A failed read counts as none; never fails.
    static DozuInput fillingTodosDone(DozuInput input, const std::string& month, MeetingDatabase& database);
};

} // namespace lumivane
