#pragma once

#include "core/Calendar/UpcomingCalendarEvent.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumivane {

// The system notification that reminds of a coming meeting, filed as "meeting-reminder-<event id>".
struct MeetingReminderNotification {
    static constexpr std::string_view requestPrefix = "meeting-reminder-";

    // The listed event a reminder's request identifier names, if any.
    static std::optional<UpcomingCalendarEvent> event(std::string_view requestIdentifier,
                                                      const std::vector<UpcomingCalendarEvent>& events) {
        if (requestIdentifier.size() <= requestPrefix.size() || requestIdentifier.substr(0, requestPrefix.size()) != requestPrefix)
            return std::nullopt;
        const auto rest = requestIdentifier.substr(requestPrefix.size());
        for (const auto& candidate : events) {
            if (candidate.id == rest)
                return candidate;
        }
        return std::nullopt;
    }
};

} // namespace lumivane
