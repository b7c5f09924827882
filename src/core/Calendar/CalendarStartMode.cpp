#include "core/Calendar/CalendarStartMode.h"

namespace lumivane {

std::optional<MeetingCaptureMode> CalendarStartMode::captureMode(const UpcomingCalendarEvent& event,
                                                                 std::optional<MeetingCaptureMode> explicitMode,
                                                                 bool callAudioAuthorized) {
    if (explicitMode)
        return explicitMode;
    if (event.conferenceLink && callAudioAuthorized)
        return MeetingCaptureMode::conversation;
    return std::nullopt;
}

std::string CalendarStartMode::logLine(const ConferenceLink& link, std::optional<MeetingCaptureMode> mode) {
    return "calendar start has a call link: provider=" + link.provider +
           (mode == MeetingCaptureMode::conversation ? ", mode=call" : ", mode=room, reason=noCallAudio");
}

} // namespace lumivane
