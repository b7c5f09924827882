#pragma once

#include "core/Calendar/UpcomingCalendarEvent.h"
#include "core/Models/MeetingMetadata.h"

#include <optional>
#include <string>

namespace lumivane {

// How a recording started from a calendar event captures: the explicit mode when one is given, a call
// when the event has a join link and call audio can be recorded, otherwise left to the default mode.
struct CalendarStartMode {
    static std::optional<MeetingCaptureMode> captureMode(const UpcomingCalendarEvent& event,
                                                         std::optional<MeetingCaptureMode> explicitMode,
                                                         bool callAudioAuthorized);
    static std::string logLine(const ConferenceLink& link, std::optional<MeetingCaptureMode> mode);
};

} // namespace lumivane
