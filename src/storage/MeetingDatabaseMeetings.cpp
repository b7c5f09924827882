#include "core/text/UnicodeText.h"
#include "storage/MeetingDatabase.h"
#include "storage/StorageText.h"

namespace lumivane {

using storage::SQLiteConnection;
using storage::SQLiteStatement;
using storage::SQLiteStep;

namespace {

const char* const meetingColumns = "id, title, started_at, ended_at, status, template_id, capture_mode, folder_id";

// The table has no "paused" status: a paused meeting is still being recorded, and storing it as such
// keeps it indexed instead of failing its row on every refresh.
std::string_view storedStatus(MeetingStatus status) {
    return status == MeetingStatus::paused ? rawValue(MeetingStatus::recording) : rawValue(status);
}

MeetingMetadata decodeMeeting(const SQLiteStatement& statement) {
    const auto idText = statement.textAt(0);
    const auto id = idText ? Uuid::parse(*idText) : std::nullopt;
    auto title = statement.textAt(1);
    const auto statusText = statement.textAt(4);
    const auto status = statusText ? fromRaw<MeetingStatus>(*statusText) : std::nullopt;
    auto templateID = statement.textAt(5);
    const auto modeText = statement.textAt(6);
    const auto mode = modeText ? fromRaw<MeetingCaptureMode>(*modeText) : std::nullopt;
    if (!id || !title || !status || !templateID || !mode) {
        throw LumivaneStorageError::corruptData(
            "A meeting has an invalid id, title, status, template id, or capture mode.");
    }
    std::optional<Instant> endedAt;
    if (!statement.isNull(3)) endedAt = storage::instantFromMilliseconds(statement.int64At(3));
    std::optional<Uuid> folderID;
    if (!statement.isNull(7)) {
        const auto folderText = statement.textAt(7);
        folderID = folderText ? Uuid::parse(*folderText) : std::nullopt;
        if (!folderID) throw LumivaneStorageError::corruptData("A meeting has an invalid logical folder id.");
    }
    return MeetingMetadata(*id, std::move(*title), storage::instantFromMilliseconds(statement.int64At(2)), endedAt,
                           *status, std::move(*templateID), *mode, folderID);
}

} // namespace

void MeetingDatabase::upsertMeeting(const MeetingMetadata& meeting) {
    executor_.sync([&] {
        const bool isProtected = meeting.hasProtectedText();
        if (isProtected) {
            protectedMeetings_.insert(meeting.id);
        } else {
            protectedMeetings_.erase(meeting.id);
        }
        const std::int64_t started = unixMilliseconds(meeting.startedAt, "meeting.startedAt");
        std::optional<std::int64_t> ended;
        if (meeting.endedAt) ended = unixMilliseconds(*meeting.endedAt, "meeting.endedAt");
        SQLiteConnection& connection = requireConnection();
        connection.withStatement(
            std::string("INSERT INTO meetings (") + meetingColumns +
                ")\nVALUES (?, ?, ?, ?, ?, ?, ?, ?)\n"
                "ON CONFLICT(id) DO UPDATE SET title = excluded.title, started_at = excluded.started_at, "
                "ended_at = excluded.ended_at, status = excluded.status, template_id = excluded.template_id, "
                "capture_mode = excluded.capture_mode, folder_id = excluded.folder_id",
            "upserting a meeting", [&](SQLiteStatement& statement) {
                statement.bind(meeting.id.lowercased(), 1);
                statement.bind(meeting.title, 2);
                statement.bind(started, 3);
                statement.bindOptional(ended, 4);
                statement.bind(storedStatus(meeting.status), 5);
                statement.bind(meeting.templateID, 6);
                statement.bind(rawValue(meeting.captureMode), 7);
                statement.bindOptional(meeting.folderID ? std::optional<std::string>(meeting.folderID->lowercased())
                                                        : std::nullopt,
                                       8);
                if (statement.step() != SQLiteStep::done) {
                    throw LumivaneStorageError::corruptData("Meeting upsert unexpectedly returned a row.");
                }
            });
        // The record has now been seen this session, so its words may follow (unless protected).
        seenMeetings_.insert(meeting.id);
        storage::transaction(connection, [&] {
            const std::vector<std::string> names = isProtected ? std::vector<std::string>{} : attendeeNames(meeting);
            static const std::vector<MeetingCalendarEvent::Attendee> none;
            const auto& attendees = (isProtected || !meeting.calendarEvent) ? none : meeting.calendarEvent->attendees;
            replacePeople(names, "attendee", meeting.id, connection);
            replaceAttendees(attendees, meeting.id, connection);
        });
    });
}

std::optional<MeetingMetadata> MeetingDatabase::loadMeeting(const Uuid& id) {
    return withConnection([&](SQLiteConnection& connection) {
        return connection.withStatement(
            std::string("SELECT ") + meetingColumns + " FROM meetings WHERE id = ?", "loading a meeting",
            [&](SQLiteStatement& statement) -> std::optional<MeetingMetadata> {
                statement.bind(id.lowercased(), 1);
                if (statement.step() == SQLiteStep::done) return std::nullopt;
                MeetingMetadata meeting = decodeMeeting(statement);
                if (statement.step() != SQLiteStep::done) {
                    throw LumivaneStorageError::corruptData("A meeting id matched more than one row.");
                }
                return meeting;
            });
    });
}

std::vector<MeetingMetadata> MeetingDatabase::listMeetings(std::optional<std::int64_t> limit) {
    if (limit && *limit < 1) throw LumivaneStorageError::invalidLimit(*limit);
    std::string sql = std::string("SELECT ") + meetingColumns + " FROM meetings ORDER BY started_at DESC, id ASC";
    if (limit) sql += " LIMIT ?";
    return withConnection([&](SQLiteConnection& connection) {
        return connection.withStatement(sql, "listing meetings", [&](SQLiteStatement& statement) {
            if (limit) statement.bind(*limit, 1);
            std::vector<MeetingMetadata> meetings;
            while (statement.step() == SQLiteStep::row) meetings.push_back(decodeMeeting(statement));
            return meetings;
        });
    });
}

std::vector<std::string> MeetingDatabase::attendeeNames(const MeetingMetadata& meeting) {
    std::vector<std::string> names;
    if (!meeting.calendarEvent) return names;
    for (const std::string& name : meeting.calendarEvent->attendeeNames) {
        std::string trimmed = text::trimmed(name);
        if (!trimmed.empty()) names.push_back(std::move(trimmed));
    }
    return names;
}

std::vector<std::string> MeetingDatabase::namedSpeakers(const TranscriptDocument& document) {
    std::vector<std::string> names;
    if (!document.speakers()) return names;
    for (const TranscriptSpeaker& speaker : *document.speakers()) {
        if (speaker.source == TranscriptSpeaker::Source::voice) continue;
        std::string trimmed = text::trimmed(speaker.name);
        if (!trimmed.empty()) names.push_back(std::move(trimmed));
    }
    return names;
}

} // namespace lumivane
