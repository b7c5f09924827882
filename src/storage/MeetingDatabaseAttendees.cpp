#include "storage/MeetingDatabase.h"

namespace lumivane {

using storage::SQLiteConnection;
using storage::SQLiteStatement;
using storage::SQLiteStep;

void MeetingDatabase::replaceAttendees(const std::vector<MeetingCalendarEvent::Attendee>& attendees,
                                       const Uuid& meetingID, SQLiteConnection& connection) {
    connection.withStatement("DELETE FROM meeting_attendees WHERE meeting_id = ?", "clearing the previous attendees",
                             [&](SQLiteStatement& statement) {
                                 statement.bind(meetingID.lowercased(), 1);
                                 if (statement.step() != SQLiteStep::done) {
                                     throw LumivaneStorageError::corruptData(
                                         "Attendee deletion unexpectedly returned a row.");
                                 }
                             });
    if (attendees.empty()) return;
    connection.withStatement(
        "INSERT INTO meeting_attendees (meeting_id, ordinal, name, email_key, domain, organizer) "
        "VALUES (?, ?, ?, ?, ?, ?)",
        "saving attendees", [&](SQLiteStatement& statement) {
            for (std::size_t i = 0; i < attendees.size(); ++i) {
                if (i > 0) {
                    statement.reset();
                    statement.clearBindings();
                }
                const auto& attendee = attendees[i];
                statement.bind(meetingID.lowercased(), 1);
                statement.bind(static_cast<std::int64_t>(i), 2);
                statement.bindOptional(attendee.name, 3);
                statement.bindOptional(attendee.emailKey ? std::optional<std::string>(attendee.emailKey->value())
                                                         : std::nullopt,
                                       4);
                statement.bindOptional(attendee.domain ? std::optional<std::string>(attendee.domain->value())
                                                       : std::nullopt,
                                       5);
                statement.bind(std::int64_t{attendee.organizer ? 1 : 0}, 6);
                if (statement.step() != SQLiteStep::done) {
                    throw LumivaneStorageError::corruptData("Attendee insertion unexpectedly returned a row.");
                }
            }
        });
}

} // namespace lumivane
