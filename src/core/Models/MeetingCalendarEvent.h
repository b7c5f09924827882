#pragma once

#include "core/base/Instant.h"
#include "core/People/EmailTypes.h"
#include "core/json/JSONFragment.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace lumivane {

class PeopleAddressSealer;

// The calendar event a meeting belongs to, as stored under "calendarEvent" of meeting.json. Addresses
// are never stored in the clear; the user's own entry is never stored. Members of the stored object
// that this build does not know are kept in `unknown` and written back unchanged.
struct MeetingCalendarEvent {
    // One other invited person.
    struct Attendee {
        std::optional<std::string> name; // cleaned: trimmed, never empty, never holding "@"
        std::optional<EmailCode> emailKey;
        std::optional<SealedEmail> emailSealed; // only together with emailKey
        std::optional<EmailDomain> domain;
        bool organizer = false;
        std::map<std::string, JSONFragment> unknown;

        bool operator==(const Attendee&) const = default;

        nlohmann::json toJSON() const;
        // Lenient member by member; throws JSONDecodingError only when `value` is not an object.
        static Attendee fromJSON(const nlohmann::json& value);
        static std::optional<std::string> cleanedName(const std::optional<std::string>& name);
    };

    // One invited person as the calendar or an importer hands it over; never stored.
    struct Participant {
        std::optional<std::string> name;
        bool isCurrentUser = false;
        std::optional<std::string> address;
        bool isOrganizer = false;

        bool operator==(const Participant&) const = default;
    };

    struct OtherAttendees {
        std::vector<std::string> names;
        std::int64_t unnamedCount = 0;
        bool operator==(const OtherAttendees&) const = default;
    };

    std::string identifier;
    std::string title;
    Instant startDate;
    Instant endDate;
    std::vector<std::string> attendeeNames;
    std::int64_t unnamedAttendeeCount = 0;
    std::vector<Attendee> attendees;
    std::optional<std::string> seriesIdentifier;
    std::map<std::string, JSONFragment> unknown;

    MeetingCalendarEvent() = default;
    // A negative count is stored as 0 and an empty series identifier as none.
    MeetingCalendarEvent(std::string identifier, std::string title, Instant startDate, Instant endDate,
                         std::vector<std::string> attendeeNames = {}, std::int64_t unnamedAttendeeCount = 0,
                         std::vector<Attendee> attendees = {}, std::optional<std::string> seriesIdentifier = std::nullopt);

    std::int64_t otherAttendeeCount() const {
        return static_cast<std::int64_t>(attendeeNames.size()) + unnamedAttendeeCount;
    }

    static OtherAttendees otherAttendees(const std::vector<Participant>& participants);
    static std::vector<Attendee> attendeesFrom(const std::vector<Participant>& participants, const PeopleAddressSealer* sealer);

    static const std::vector<std::string>& knownKeys();

    nlohmann::json toJSON() const;
    // Throws JSONDecodingError when a required member is missing or one of the first six is malformed.
    static MeetingCalendarEvent fromJSON(const nlohmann::json& value, const std::string& path = "calendarEvent");

    bool operator==(const MeetingCalendarEvent&) const = default;
};

// Seals attendee addresses with the people key; the people directory provides the implementation.
class PeopleAddressSealer {
public:
    virtual ~PeopleAddressSealer() = default;
    // An attendee with the cleaned name whose address (already normalised) is stored only as its keyed
    // code and sealed form, with its domain and the organiser mark. Never fails.
    virtual MeetingCalendarEvent::Attendee attendee(const std::optional<std::string>& name,
                                                    const std::optional<std::string>& address, bool organizer) const = 0;
};

} // namespace lumivane
