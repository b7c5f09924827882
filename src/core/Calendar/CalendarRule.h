#pragma once

#include "core/Calendar/UpcomingCalendarEvent.h"
#include "core/base/Uuid.h"

#include <optional>
#include <string>

namespace lumivane {

// A calendar's recording rule for its events.
struct CalendarRule {
    std::optional<Uuid> folderID;
    bool keepOnThisMac = false;
    std::optional<std::string> templateID;
    bool operator==(const CalendarRule&) const = default;
};

// The rule that applies to an event, with the calendar it came from.
struct CalendarRuleChoice {
    EventCalendar calendar;
    CalendarRule rule;
    bool isFromAnotherCalendar = false;
    bool operator==(const CalendarRuleChoice&) const = default;
};

} // namespace lumivane
