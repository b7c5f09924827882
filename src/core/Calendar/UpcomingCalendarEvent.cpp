#include "core/Calendar/UpcomingCalendarEvent.h"

#include <algorithm>
#include <array>
#include <charconv>

namespace lumivane {

namespace {

// Seconds between 1970-01-01 and 2001-01-01, the calendar's reference date.
constexpr double referenceDateOffset = 978307200;

// The shortest decimal text that reads back to `value`, always with a decimal point.
std::string shortestDecimal(double value) {
    std::array<char, 64> buffer{};
    const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                            std::chars_format::fixed);
    std::string text(buffer.data(), error == std::errc() ? end : buffer.data());
    if (text.find('.') == std::string::npos)
        text += ".0";
    return text;
}

std::optional<std::string> nonEmpty(const std::optional<std::string>& text) {
    if (text && text->empty())
        return std::nullopt;
    return text;
}

} // namespace

std::string UpcomingCalendarEvent::occurrenceIdentifier() const {
    const std::string key = nonEmpty(seriesIdentifier).value_or(id);
    return std::to_string(key.size()) + ":" + key + ":" +
           shortestDecimal(startDate.secondsSince1970() - referenceDateOffset);
}

std::vector<EventCalendar> UpcomingCalendarEvent::calendars() const {
    std::vector<EventCalendar> all{EventCalendar{calendarID, calendarTitle, id}};
    all.insert(all.end(), otherCalendars.begin(), otherCalendars.end());
    return all;
}

UpcomingCalendarEvent UpcomingCalendarEvent::viewed(const EventCalendar& calendar) const {
    if (calendar.eventID == id && calendar.id == calendarID)
        return *this;
    UpcomingCalendarEvent seen = *this;
    seen.id = calendar.eventID;
    seen.calendarID = calendar.id;
    seen.calendarTitle = calendar.title;
    seen.otherCalendars.clear();
    for (const auto& other : calendars()) {
        if (other.id != calendar.id)
            seen.otherCalendars.push_back(other);
    }
    seen.seriesIdentifier = nonEmpty(seriesIdentifier);
    seen.externalIdentifier = nonEmpty(externalIdentifier);
    return seen;
}

MeetingCalendarEvent UpcomingCalendarEvent::meetingEvent() const {
    const auto named = static_cast<std::int64_t>(attendeeNames.size());
    // An external identifier, even an empty one, wins over the series identifier.
    std::optional<std::string> series = externalIdentifier ? externalIdentifier : seriesIdentifier;
    return MeetingCalendarEvent(id, title, startDate, endDate, attendeeNames, std::max<std::int64_t>(0, attendeeCount - named),
                                {}, nonEmpty(series));
}

} // namespace lumivane
