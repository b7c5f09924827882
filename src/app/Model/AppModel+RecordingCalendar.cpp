#include "app/Model/LumivaneAppModel.h"
#include "core/Calendar/CalendarStartMode.h"

#include <algorithm>

namespace lumivane {

namespace {

bool callAudioCanBeRecorded(const LumivaneAppModel& model) {
    return model.canRecordCalls && model.canRecordCalls();
}

} // namespace

void LumivaneAppModel::startInstantly(const UpcomingCalendarEvent& event, std::optional<MeetingCaptureMode> captureMode) {
    if (phase().holdsRecording() || isInstantStartPending() || isBeginningRecording)
        return;
    transcriptionPreferences->claimAutomaticallyRecordedOccurrence(event.occurrenceIdentifier());
    const auto mode = CalendarStartMode::captureMode(event, captureMode, callAudioCanBeRecorded(*this));
    if (!captureMode && event.conferenceLink)
        services_.diagnostics->append(CalendarStartMode::logLine(*event.conferenceLink, mode), "call-detection");

    const auto choice = services_.upcomingMeetings->calendarRule(event);
    // A rule from another calendar the event lies on records the event as that calendar shows it.
    const UpcomingCalendarEvent shown = choice && choice->isFromAnotherCalendar ? event.viewed(choice->calendar) : event;
    InstantStart instant;
    instant.title = shown.title;
    instant.fromCalendar = true;
    instant.calendarEvent = shown.meetingEvent();
    startInstantly(instant, mode, choice ? std::optional<CalendarRule>(choice->rule) : std::nullopt,
                   preparedMeeting(event));
}

bool LumivaneAppModel::calendarCaptureIsAuthorized(const UpcomingCalendarEvent& event) const {
    const bool microphone = microphoneAuthorization ? microphoneAuthorization() == "authorized"
                                                    : (microphoneAuthorized && microphoneAuthorized());
    if (!microphone)
        return false;
    if (event.conferenceLink)
        return callAudioCanBeRecorded(*this);
    return automaticCaptureMode() == MeetingCaptureMode::inPerson || callAudioCanBeRecorded(*this);
}

std::optional<MeetingListItem> LumivaneAppModel::preparedMeeting(const UpcomingCalendarEvent& event) const {
    const auto id = services_.upcomingMeetings->preparedMeetingID(event);
    if (!id)
        return std::nullopt;
    const auto& list = meetings();
    const auto found = std::find_if(list.begin(), list.end(), [&](const MeetingListItem& item) { return item.id() == *id; });
    if (found == list.end())
        return std::nullopt;
    return *found;
}

std::optional<UpcomingCalendarEvent> LumivaneAppModel::calendarEvent(const MeetingListItem& item) const {
    for (const auto& event : services_.upcomingMeetings->upcomingEvents()) {
        if (services_.upcomingMeetings->preparedMeetingID(event) == item.id())
            return event;
    }
    return std::nullopt;
}

std::optional<UpcomingCalendarEvent> LumivaneAppModel::preparedEventForCallStart(Instant at) const {
    constexpr double leadSeconds = 600;
    std::vector<UpcomingCalendarEvent> underWay;
    std::set<std::string> links;
    for (const auto& event : services_.upcomingMeetings->upcomingEvents()) {
        if (!preparedMeeting(event))
            continue;
        if (at < event.startDate - leadSeconds || at > event.endDate)
            continue;
        // The same call listed on two calendars is one meeting.
        if (event.conferenceLink && !links.insert(event.conferenceLink->url).second)
            continue;
        underWay.push_back(event);
    }
    if (underWay.size() != 1)
        return std::nullopt;
    return underWay.front();
}

} // namespace lumivane
