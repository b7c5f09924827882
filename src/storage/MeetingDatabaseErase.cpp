#include "storage/MeetingDatabase.h"

namespace lumivane {

using storage::SQLiteConnection;
using storage::SQLiteStatement;
using storage::SQLiteStep;

namespace {

// One DELETE bound to the meeting's id; true when it removed rows.
bool deleteMeetingRows(const std::string& sql, const std::string& context, const Uuid& meetingID,
                       SQLiteConnection& connection) {
    connection.withStatement(sql, context, [&](SQLiteStatement& statement) {
        statement.bind(meetingID.lowercased(), 1);
        if (statement.step() != SQLiteStep::done) {
            throw LumivaneStorageError::corruptData("Row deletion unexpectedly returned a row.");
        }
    });
    return connection.changes() > 0;
}

} // namespace

bool MeetingDatabase::eraseSecurely(const std::vector<const char*>& ftsTables,
                                    const std::function<bool(SQLiteConnection&)>& erase) {
    SQLiteConnection& connection = requireConnection();
    const std::int64_t previous = connection.scalarInt("PRAGMA secure_delete", "reading the secure delete setting");
    connection.execute("PRAGMA secure_delete = ON", "turning on secure delete");
    auto restore = [&] {
        const char* value = previous == 0 ? "OFF" : previous == 1 ? "ON" : "FAST";
        try {
            connection.execute(std::string("PRAGMA secure_delete = ") + value, "restoring the secure delete setting");
        } catch (...) {
            // Leaving secure delete on is the safe side of a failure here.
        }
    };
    bool erased = false;
    try {
        erased = erase(connection);
        if (erased) {
            // Deleted terms stay in FTS segments until merged, and old page images in the WAL until it
            // is checkpointed: both must go for the words to leave the file.
            for (const char* table : ftsTables) {
                connection.execute(std::string("INSERT INTO ") + table + "(" + table + ") VALUES ('optimize')",
                                   std::string("merging the ") + table + " index");
            }
            connection.execute("PRAGMA wal_checkpoint(TRUNCATE)", "emptying the write-ahead log");
        }
    } catch (...) {
        restore();
        throw;
    }
    restore();
    return erased;
}

bool MeetingDatabase::eraseTypedNoteText(const std::vector<Uuid>& meetingIDs) {
    return executor_.sync([&] {
        return eraseSecurely({"raw_note_lines_fts"}, [&](SQLiteConnection& connection) {
            bool erased = false;
            for (const Uuid& id : meetingIDs) {
                if (!meetingExists(id, connection)) continue;
                erased |= deleteMeetingRows("DELETE FROM raw_note_lines WHERE meeting_id = ?", "removing typed notes",
                                            id, connection);
                for (const char* table : {"todos", "todos_done"}) {
                    erased |= deleteMeetingRows(std::string("DELETE FROM ") + table +
                                                    " WHERE meeting_id = ? AND source = 'own'",
                                                "removing the typed notes' to-dos", id, connection);
                }
            }
            return erased;
        });
    });
}

bool MeetingDatabase::eraseProtectedItemWords(const std::vector<Uuid>& meetingIDs) {
    return executor_.sync([&] {
        return eraseSecurely({"transcript_fts", "raw_note_lines_fts", "notes_fts"}, [&](SQLiteConnection& connection) {
            bool erased = false;
            for (const Uuid& id : meetingIDs) {
                if (!meetingExists(id, connection)) continue;
                for (const char* table : {"transcript_segments", "raw_note_lines", "notes", "todos", "todos_done",
                                          "decisions", "meeting_people", "meeting_attendees"}) {
                    erased |= deleteMeetingRows(std::string("DELETE FROM ") + table + " WHERE meeting_id = ?",
                                                "removing a sealed item's words", id, connection);
                }
                erased |= deleteMeetingRows("DELETE FROM links WHERE from_id = ?", "removing a sealed item's links", id,
                                            connection);
            }
            return erased;
        });
    });
}

bool MeetingDatabase::eraseTranscriptText(const std::vector<Uuid>& meetingIDs,
                                          const std::vector<std::pair<Uuid, std::string>>& shortenedNotes) {
    return executor_.sync([&] {
        return eraseSecurely({"transcript_fts", "notes_fts"}, [&](SQLiteConnection& connection) {
            bool erased = false;
            for (const Uuid& id : meetingIDs) {
                if (!meetingExists(id, connection)) continue;
                erased |= deleteMeetingRows("DELETE FROM transcript_segments WHERE meeting_id = ?",
                                            "removing a transcript", id, connection);
            }
            for (const auto& [id, markdown] : shortenedNotes) {
                if (!meetingExists(id, connection)) continue;
                const auto stored = loadEnhancedNotes(id);
                saveEnhancedNotes(markdown, id, stored ? stored->enhancedAt : clock_->now());
                erased = true;
            }
            return erased;
        });
    });
}

} // namespace lumivane
