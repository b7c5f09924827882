#pragma once

#include "core/Models/MeetingCalendarEvent.h"
#include "core/base/Instant.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace lumivane {

// The join link of a call found in an event: the call service (its raw name) and the join address.
struct ConferenceLink {
    std::string provider;
    std::string url;
    bool operator==(const ConferenceLink&) const = default;
};

// One calendar an event lies on, as seen from that event.
struct EventCalendar {
    std::string id;
    std::string title;
    // The occurrence-form identifier of the event's copy on that calendar.
    std::string eventID;
    bool operator==(const EventCalendar&) const = default;
};

// One occurrence of a calendar event that is coming up, reduced to what starting a recording from it
// needs: times, title, the calendars it lies on, the other people and the join link.
struct UpcomingCalendarEvent {
    // The occurrence form: the calendar's event identifier, "/", the start in seconds since 2001.
    std::string id;
    std::string title;
    Instant startDate;
    Instant endDate;
    std::string calendarID;
    std::string calendarTitle;
    std::int64_t attendeeCount = 0;
    std::vector<std::string> attendeeNames;
    // Shared by every occurrence of a repeating event; none for single events.
    std::optional<std::string> seriesIdentifier;
    std::optional<std::string> externalIdentifier;
    std::optional<ConferenceLink> conferenceLink;
    std::vector<EventCalendar> otherCalendars;

    bool operator==(const UpcomingCalendarEvent&) const = default;

    // The key prompts, reminders, automatic starts and prepared meetings file the occurrence under:
    // "<UTF-8 length of K>:<K>:<start in seconds since 2001>", K the series identifier, else `id`.
    std::string occurrenceIdentifier() const;
    // The event's own calendar first, then the others in their order.
    std::vector<EventCalendar> calendars() const;
    // The same event as one of its other calendars shows it.
    UpcomingCalendarEvent viewed(const EventCalendar& calendar) const;
    // The record of the event a meeting stores.
    MeetingCalendarEvent meetingEvent() const;
};

} // namespace lumivane
