#include "core/Transcription/TranscriptNonSpeech.h"
#include "core/text/UnicodeText.h"
#include "storage/HubItemRows.h"
#include "storage/MeetingDatabase.h"
#include "storage/StorageText.h"

namespace lumivane {

using storage::SQLiteConnection;
using storage::SQLiteStatement;
using storage::SQLiteStep;

namespace {

const char* const notIndexed = "This meeting's words are not indexed.";

// The transcript as the index keeps it: non-speech labels removed, lines left empty dropped.
TranscriptDocument speechOnly(const TranscriptDocument& document) {
    std::vector<TranscriptSegment> segments;
    for (const TranscriptSegment& segment : document.segments) {
        const std::string stripped = TranscriptNonSpeech::strip(segment.text);
        if (stripped == segment.text) {
            segments.push_back(segment);
            continue;
        }
        std::string trimmed = text::trimmed(stripped);
        if (trimmed.empty()) continue;
        TranscriptSegment kept = segment;
        kept.text = std::move(trimmed);
        segments.push_back(std::move(kept));
    }
    return TranscriptDocument(document.meetingID, std::move(segments), document.speakers());
}

void expectDone(SQLiteStatement& statement, const char* sentence) {
    if (statement.step() != SQLiteStep::done) throw LumivaneStorageError::corruptData(sentence);
}

} // namespace

void MeetingDatabase::replaceTranscript(const TranscriptDocument& document) {
    executor_.sync([&] {
        const Uuid& meetingID = document.meetingID;
        const bool isProtected = protectedMeetings_.count(meetingID) != 0;
        if (!document.segments.empty() && isProtected) throw LumivaneStorageError::invalidValue(notIndexed);
        const TranscriptDocument speech = speechOnly(document);
        for (const TranscriptSegment& segment : speech.segments) {
            if (segment.startMilliseconds < 0) {
                throw LumivaneStorageError::invalidValue("transcript start timestamps cannot be negative (" +
                                                         std::to_string(segment.startMilliseconds) + ").");
            }
            if (segment.endMilliseconds < segment.startMilliseconds) {
                throw LumivaneStorageError::invalidValue("a transcript segment cannot end before it starts.");
            }
        }
        // Speaker names are words of the meeting too: none for a protected one.
        const std::vector<std::string> names = isProtected ? std::vector<std::string>{} : namedSpeakers(speech);
        SQLiteConnection& connection = requireConnection();
        storage::transaction(connection, [&] {
            requireMeeting(meetingID, connection);
            if (!speech.segments.empty() || !names.empty()) requireWordsAccepted(meetingID);
            deleteRows("transcript_segments", meetingID, "clearing the previous transcript", connection);
            replacePeople(names, "speaker", meetingID, connection);
            if (speech.segments.empty()) return;
            connection.withStatement(
                "INSERT INTO transcript_segments (meeting_id, ordinal, t_start_ms, t_end_ms, channel, speaker, text)\n"
                "VALUES (?, ?, ?, ?, ?, ?, ?)",
                "saving transcript segments", [&](SQLiteStatement& statement) {
                    for (std::size_t i = 0; i < speech.segments.size(); ++i) {
                        if (i > 0) {
                            statement.reset();
                            statement.clearBindings();
                        }
                        const TranscriptSegment& segment = speech.segments[i];
                        statement.bind(meetingID.lowercased(), 1);
                        statement.bind(static_cast<std::int64_t>(i), 2);
                        statement.bind(segment.startMilliseconds, 3);
                        statement.bind(segment.endMilliseconds, 4);
                        statement.bind(rawValue(segment.channel), 5);
                        statement.bind(segment.speaker, 6);
                        statement.bind(segment.text, 7);
                        expectDone(statement, "Transcript insertion unexpectedly returned a row.");
                    }
                });
        });
    });
}

std::optional<TranscriptDocument> MeetingDatabase::loadTranscript(const Uuid& meetingID) {
    return withConnection([&](SQLiteConnection& connection) -> std::optional<TranscriptDocument> {
        if (!meetingExists(meetingID, connection)) return std::nullopt;
        std::vector<TranscriptSegment> segments = connection.withStatement(
            "SELECT t_start_ms, t_end_ms, channel, speaker, text FROM transcript_segments WHERE meeting_id = ? "
            "ORDER BY ordinal",
            "loading transcript segments", [&](SQLiteStatement& statement) {
                statement.bind(meetingID.lowercased(), 1);
                std::vector<TranscriptSegment> rows;
                while (statement.step() == SQLiteStep::row) {
                    const auto channelText = statement.textAt(2);
                    const auto channel = channelText ? fromRaw<AudioChannel>(*channelText) : std::nullopt;
                    auto speaker = statement.textAt(3);
                    auto text = statement.textAt(4);
                    if (!channel || !speaker || !text) {
                        throw LumivaneStorageError::corruptData(
                            "A transcript segment has an invalid channel or missing text.");
                    }
                    rows.push_back(TranscriptSegment{statement.int64At(0), statement.int64At(1), *channel,
                                                     std::move(*speaker), std::move(*text)});
                }
                return rows;
            });
        return TranscriptDocument(meetingID, std::move(segments));
    });
}

std::optional<Instant> MeetingDatabase::notesEditedAt(const Uuid& meetingID) {
    return withConnection([&](SQLiteConnection& connection) {
        return connection.withStatement(
            "SELECT notes_edited_at FROM meetings WHERE id = ?", "reading the notes edit time",
            [&](SQLiteStatement& statement) -> std::optional<Instant> {
                statement.bind(meetingID.lowercased(), 1);
                if (statement.step() == SQLiteStep::done || statement.isNull(0)) return std::nullopt;
                return storage::instantFromMilliseconds(statement.int64At(0));
            });
    });
}

std::unordered_map<Uuid, Instant> MeetingDatabase::allNotesEditedAt() {
    return withConnection([&](SQLiteConnection& connection) {
        return connection.withStatement(
            "SELECT id, notes_edited_at FROM meetings WHERE notes_edited_at IS NOT NULL",
            "reading the notes edit times", [&](SQLiteStatement& statement) {
                std::unordered_map<Uuid, Instant> times;
                while (statement.step() == SQLiteStep::row) {
                    const auto idText = statement.textAt(0);
                    const auto id = idText ? Uuid::parse(*idText) : std::nullopt;
                    if (id) times[*id] = storage::instantFromMilliseconds(statement.int64At(1));
                }
                return times;
            });
    });
}

void MeetingDatabase::setNotesEditedAt(Instant date, const Uuid& meetingID, bool ifMissing) {
    const std::int64_t milliseconds = unixMilliseconds(date, "notes edit time");
    withConnection([&](SQLiteConnection& connection) {
        connection.withStatement(ifMissing ? "UPDATE meetings SET notes_edited_at = ? WHERE id = ? AND notes_edited_at IS NULL"
                                           : "UPDATE meetings SET notes_edited_at = ? WHERE id = ?",
                                 "saving the notes edit time", [&](SQLiteStatement& statement) {
                                     statement.bind(milliseconds, 1);
                                     statement.bind(meetingID.lowercased(), 2);
                                     expectDone(statement, "The notes edit time update unexpectedly returned a row.");
                                 });
    });
}

void MeetingDatabase::replaceRawNotes(const std::vector<RawNote>& notes, const Uuid& meetingID) {
    executor_.sync([&] {
        if (!notes.empty()) refuseProtectedWords(meetingID);
        for (const RawNote& note : notes) {
            if (note.timestampMilliseconds < 0) {
                throw LumivaneStorageError::invalidValue("raw-note timestamps cannot be negative (" +
                                                         std::to_string(note.timestampMilliseconds) + ").");
            }
        }
        SQLiteConnection& connection = requireConnection();
        storage::transaction(connection, [&] {
            requireMeeting(meetingID, connection);
            if (!notes.empty()) requireWordsAccepted(meetingID);
            deleteRows("raw_note_lines", meetingID, "clearing the previous raw notes", connection);
            if (notes.empty()) return;
            connection.withStatement(
                "INSERT INTO raw_note_lines (meeting_id, ordinal, t_ms, text) VALUES (?, ?, ?, ?)",
                "saving raw-note lines", [&](SQLiteStatement& statement) {
                    for (std::size_t i = 0; i < notes.size(); ++i) {
                        if (i > 0) {
                            statement.reset();
                            statement.clearBindings();
                        }
                        statement.bind(meetingID.lowercased(), 1);
                        statement.bind(static_cast<std::int64_t>(i), 2);
                        statement.bind(notes[i].timestampMilliseconds, 3);
                        statement.bind(notes[i].text, 4);
                        expectDone(statement, "Raw-note insertion unexpectedly returned a row.");
                    }
                });
        });
    });
}

std::optional<std::vector<RawNote>> MeetingDatabase::loadRawNotes(const Uuid& meetingID) {
    return withConnection([&](SQLiteConnection& connection) -> std::optional<std::vector<RawNote>> {
        if (!meetingExists(meetingID, connection)) return std::nullopt;
        return connection.withStatement(
            "SELECT t_ms, text FROM raw_note_lines WHERE meeting_id = ? ORDER BY ordinal", "loading raw-note lines",
            [&](SQLiteStatement& statement) {
                statement.bind(meetingID.lowercased(), 1);
                std::vector<RawNote> notes;
                while (statement.step() == SQLiteStep::row) {
                    auto text = statement.textAt(1);
                    if (!text) throw LumivaneStorageError::corruptData("A raw-note line is missing its text.");
                    notes.push_back(RawNote{statement.int64At(0), std::move(*text), true});
                }
                return notes;
            });
    });
}

void MeetingDatabase::saveEnhancedNotes(const std::string& markdown, const Uuid& meetingID, Instant enhancedAt) {
    executor_.sync([&] {
        if (!markdown.empty()) refuseProtectedWords(meetingID);
        const std::int64_t milliseconds = unixMilliseconds(enhancedAt, "enhancedAt");
        SQLiteConnection& connection = requireConnection();
        requireMeeting(meetingID, connection);
        if (!markdown.empty()) requireWordsAccepted(meetingID);
        connection.withStatement(
            "INSERT INTO notes (meeting_id, enhanced_md, enhanced_at) VALUES (?, ?, ?)\n"
            "ON CONFLICT(meeting_id) DO UPDATE SET enhanced_md = excluded.enhanced_md, "
            "enhanced_at = excluded.enhanced_at",
            "saving enhanced notes", [&](SQLiteStatement& statement) {
                statement.bind(meetingID.lowercased(), 1);
                statement.bind(markdown, 2);
                statement.bind(milliseconds, 3);
                expectDone(statement, "Enhanced-note upsert unexpectedly returned a row.");
            });
        replaceWrittenItems(markdown, meetingID, connection);
    });
}

std::optional<StoredEnhancedNotes> MeetingDatabase::loadEnhancedNotes(const Uuid& meetingID) {
    return withConnection([&](SQLiteConnection& connection) {
        return connection.withStatement(
            "SELECT enhanced_md, enhanced_at FROM notes WHERE meeting_id = ?", "loading enhanced notes",
            [&](SQLiteStatement& statement) -> std::optional<StoredEnhancedNotes> {
                statement.bind(meetingID.lowercased(), 1);
                if (statement.step() == SQLiteStep::done) return std::nullopt;
                auto markdown = statement.textAt(0);
                if (!markdown) throw LumivaneStorageError::corruptData("Enhanced notes are missing their Markdown.");
                StoredEnhancedNotes notes{meetingID, std::move(*markdown),
                                          storage::instantFromMilliseconds(statement.int64At(1))};
                if (statement.step() != SQLiteStep::done) {
                    throw LumivaneStorageError::corruptData("A meeting has more than one enhanced-note record.");
                }
                return notes;
            });
    });
}

bool MeetingDatabase::deleteEnhancedNotes(const Uuid& meetingID) {
    return withConnection([&](SQLiteConnection& connection) {
        connection.withStatement("DELETE FROM notes WHERE meeting_id = ?", "deleting enhanced notes",
                                 [&](SQLiteStatement& statement) {
                                     statement.bind(meetingID.lowercased(), 1);
                                     expectDone(statement, "Enhanced-note deletion unexpectedly returned a row.");
                                 });
        const bool deleted = connection.changes() > 0;
        clearWrittenItems(meetingID, connection);
        return deleted;
    });
}

void MeetingDatabase::replaceWrittenItems(const std::string& markdown, const Uuid& meetingID,
                                          SQLiteConnection& connection) {
    const auto openTodos = storage::todoItemValues(HubNoteItems::openTodosInWrittenNote(markdown));
    const auto doneTodos = storage::todoItemValues(HubNoteItems::doneTodosInWrittenNote(markdown));
    std::vector<storage::DecisionItemValues> decisions;
    for (const HubDecisionItem& decision : HubNoteItems::decisionsInWrittenNote(markdown)) {
        decisions.push_back({decision.text, decision.seconds ? std::optional<std::int64_t>(*decision.seconds)
                                                             : std::nullopt});
    }
    const Instant now = clock_->now();
    storage::transaction(connection, [&] {
        storage::replaceTodoRows(openTodos, HubItemSource::written, meetingID, connection);
        storage::replaceDoneTodoRows(doneTodos, HubItemSource::written, meetingID, now, connection);
        storage::replaceDecisionRows(decisions, meetingID, connection);
    });
    notifyHubItemsChanged();
}

void MeetingDatabase::clearWrittenItems(const Uuid& meetingID, SQLiteConnection& connection) {
    const Instant now = clock_->now();
    storage::transaction(connection, [&] {
        storage::replaceTodoRows({}, HubItemSource::written, meetingID, connection);
        storage::replaceDoneTodoRows({}, HubItemSource::written, meetingID, now, connection);
        storage::replaceDecisionRows({}, meetingID, connection);
    });
    notifyHubItemsChanged();
}

} // namespace lumivane
