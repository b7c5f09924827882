#include "storage/MeetingAttendeeReads.h"

#include "storage/MeetingDatabase.h"

namespace lumivane {

using storage::SQLiteConnection;
using storage::SQLiteStatement;
using storage::SQLiteStep;

std::vector<IndexedAttendee> MeetingAttendeeReads::allAttendees(MeetingDatabase& database) {
    return database.withConnection([](SQLiteConnection& connection) {
        std::vector<IndexedAttendee> result;
        connection.withStatement(
            "SELECT meeting_id, name, email_key, domain, organizer FROM meeting_attendees ORDER BY meeting_id, ordinal",
            "reading the attendees", [&](SQLiteStatement& statement) {
                while (statement.step() == SQLiteStep::row) {
                    const auto idText = statement.textAt(0);
                    const auto id = idText ? Uuid::parse(*idText) : std::nullopt;
                    if (!id) continue;
                    result.push_back({*id, statement.textAt(1), statement.textAt(2), statement.textAt(3),
                                      !statement.isNull(4) && statement.int64At(4) == 1});
                }
            });
        return result;
    });
}

std::vector<Uuid> MeetingAttendeeReads::meetingIDs(MeetingDatabase& database, const EmailCode& attendeeCode) {
    return database.withConnection([&](SQLiteConnection& connection) {
        std::vector<Uuid> result;
        connection.withStatement("SELECT DISTINCT m.id FROM meetings m\nJOIN meeting_attendees a ON a.meeting_id = m.id\n"
                                 "WHERE a.email_key = ?\nORDER BY m.started_at DESC, m.id",
                                 "finding a person's meetings", [&](SQLiteStatement& statement) {
                                     statement.bind(attendeeCode.value(), 1);
                                     while (statement.step() == SQLiteStep::row) {
                                         const auto text = statement.textAt(0);
                                         if (const auto id = text ? Uuid::parse(*text) : std::nullopt) result.push_back(*id);
                                     }
                                 });
        return result;
    });
}

std::unordered_map<Uuid, std::vector<std::string>> MeetingAttendeeReads::speakerNames(MeetingDatabase& database) {
    return database.withConnection([](SQLiteConnection& connection) {
        std::unordered_map<Uuid, std::vector<std::string>> result;
        connection.withStatement("SELECT meeting_id, name FROM meeting_people WHERE source = 'speaker' ORDER BY name",
                                 "reading the named speakers", [&](SQLiteStatement& statement) {
                                     while (statement.step() == SQLiteStep::row) {
                                         const auto text = statement.textAt(0);
                                         const auto id = text ? Uuid::parse(*text) : std::nullopt;
                                         const auto name = statement.textAt(1);
                                         if (id && name) result[*id].push_back(*name);
                                     }
                                 });
        return result;
    });
}

} // namespace lumivane
