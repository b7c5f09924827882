#pragma once

#include "core/People/EmailTypes.h"
#include "core/base/Uuid.h"

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace lumivane {

class MeetingDatabase;

// One calendar attendee row of the index, as read back. Addresses are held only as keyed codes.
struct IndexedAttendee {
    Uuid meetingID;
    std::optional<std::string> name;
    std::optional<std::string> emailKey;
    std::optional<std::string> domain;
    bool organizer = false;
    bool operator==(const IndexedAttendee&) const = default;
};

// Reads of the index's attendee and speaker rows, on the database's own executor. Rows whose meeting
// id is not a UUID are skipped. Throw LumivaneStorageError (databaseClosed when the index is closed).
struct MeetingAttendeeReads {
    static std::vector<IndexedAttendee> allAttendees(MeetingDatabase& database);
    // Newest meeting first, ties by id text; each meeting once.
    static std::vector<Uuid> meetingIDs(MeetingDatabase& database, const EmailCode& attendeeCode);
    // Meeting → named speakers, by name in SQLite's byte order.
    static std::unordered_map<Uuid, std::vector<std::string>> speakerNames(MeetingDatabase& database);
};

} // namespace lumivane
