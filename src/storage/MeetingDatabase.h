#pragma once

#include "core/Hub/HubNoteItems.h"
#include "core/Models/MeetingCalendarEvent.h"
#include "core/Models/MeetingMetadata.h"
#include "core/Models/RawNote.h"
#include "core/Models/TranscriptDocument.h"
#include "core/base/Instant.h"
#include "core/base/Uuid.h"
#include "core/concurrency/Clock.h"
#include "core/concurrency/SerialExecutor.h"
#include "storage/DozuLinkRow.h"
#include "storage/DozuTickedRow.h"
#include "storage/HubDecisionRow.h"
#include "storage/HubDoneTodoRow.h"
#include "storage/HubItemRows.h"
#include "storage/HubItemSource.h"
#include "storage/HubTodoRow.h"
#include "storage/LumivaneStorageError.h"
#include "storage/MeetingLinkRecord.h"
#include "storage/MeetingSearchResult.h"
#include "storage/SQLiteConnection.h"
#include "storage/StoredEnhancedNotes.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace lumivane {

// The search index of the library: one SQLite file beside the meeting folders holding a searchable copy
// of every meeting. The folders stay the source of truth; the index is fed from them.
//
// Calls run one at a time on the database's own serial executor; a caller on another thread waits for
// its turn. Every operation throws LumivaneStorageError (opening may also throw the file system's error).
class MeetingDatabase {
public:
    static constexpr std::int64_t latestSchemaVersion = 8;

    struct ReadOnly {};
    static constexpr ReadOnly readOnly{};

    // Opens or creates the index read-write: creates the folder, applies the connection settings and
    // brings the schema up to date; the file and its "-wal" and "-shm" companions are made 0600.
    // `clock` gives the current time of writes that stamp one (ticked to-dos, replacement notes).
    explicit MeetingDatabase(const std::filesystem::path& url, Clock& clock = defaultClock());
    // Opens an existing index read-only, as it is: no settings, no migration, nothing created.
    MeetingDatabase(const std::filesystem::path& url, ReadOnly, Clock& clock = defaultClock());
    // Closes a connection still open, without reporting.
    ~MeetingDatabase();
    MeetingDatabase(const MeetingDatabase&) = delete;
    MeetingDatabase& operator=(const MeetingDatabase&) = delete;

    // $XDG_DATA_HOME/lumivane/lumivane.sqlite3 (the data folder is created when missing).
    static std::filesystem::path defaultDatabaseURL();

    const std::filesystem::path& url() const { return url_; }

    std::int64_t schemaVersion();
    // Closes the connection; afterwards every operation fails with databaseClosed. Fails (and stays open)
    // when SQLite refuses to close.
    void shutdown();

    // Connection settings and migrations of a freshly opened read-write connection.
    static void configure(storage::SQLiteConnection& connection);

    // The library feed's stamp in the file header's "application_id" (0 in a new file); the schema
    // version is kept apart in "user_version".
    std::int64_t feedStamp();
    void setFeedStamp(std::int32_t stamp);

    // --- Meeting rows ---
    void upsertMeeting(const MeetingMetadata& meeting);
    std::optional<MeetingMetadata> loadMeeting(const Uuid& id);
    std::vector<MeetingMetadata> listMeetings(std::optional<std::int64_t> limit = std::nullopt);
    bool deleteMeeting(const Uuid& id);

    // Milliseconds since 1970, rounded to nearest with halves away from zero; refuses values outside
    // the signed 64-bit range with invalidValue(field + " is outside SQLite's date range.").
    static std::int64_t unixMilliseconds(Instant date, const std::string& field);

    // --- Transcripts, typed notes and written notes ---
    void replaceTranscript(const TranscriptDocument& document);
    std::optional<TranscriptDocument> loadTranscript(const Uuid& meetingID);
    std::optional<Instant> notesEditedAt(const Uuid& meetingID);
    std::unordered_map<Uuid, Instant> allNotesEditedAt();
    void setNotesEditedAt(Instant date, const Uuid& meetingID, bool ifMissing);
    void replaceRawNotes(const std::vector<RawNote>& notes, const Uuid& meetingID);
    std::optional<std::vector<RawNote>> loadRawNotes(const Uuid& meetingID);
    void saveEnhancedNotes(const std::string& markdown, const Uuid& meetingID, Instant enhancedAt);
    std::optional<StoredEnhancedNotes> loadEnhancedNotes(const Uuid& meetingID);
    bool deleteEnhancedNotes(const Uuid& meetingID);

    // --- Full-text search ---
    // Every whitespace-separated word of `query` must occur (as a word prefix, ignoring case and
    // diacritics) in one transcript segment, typed-note line or written note; best `limit` hits first.
    std::vector<MeetingSearchResult> search(const std::string& query, std::int64_t limit);

    // --- Erasing the words of protected meetings ---
    bool eraseTypedNoteText(const std::vector<Uuid>& meetingIDs);
    bool eraseProtectedItemWords(const std::vector<Uuid>& meetingIDs);
    bool eraseTranscriptText(const std::vector<Uuid>& meetingIDs,
                             const std::vector<std::pair<Uuid, std::string>>& shortenedNotes);

    // --- Hub items ---
    std::int64_t openTodoCount(const std::vector<Uuid>& meetingIDs);
    std::vector<HubTodoRow> openTodos(const std::vector<Uuid>& meetingIDs, std::optional<std::int64_t> limit,
                                      std::int64_t offset);
    std::vector<HubDecisionRow> latestDecisions(const std::vector<Uuid>& meetingIDs, std::int64_t limit);
    std::vector<HubDoneTodoRow> doneTodos(const std::vector<Uuid>& meetingIDs);
    std::int64_t doneTodoCount(Instant from, Instant to);
    // The meeting's open to-dos of `source` become exactly `items`, in one transaction.
    void replaceTodos(const std::vector<HubTodoItem>& items, HubItemSource source, const Uuid& meetingID);
    // The meeting's ticked to-dos of `source` become exactly `items`; each keeps the time it was first
    // seen ticked, and the (meeting, source) pair is marked as indexed.
    void replaceDoneTodos(const std::vector<HubTodoItem>& items, HubItemSource source, const Uuid& meetingID,
                          Instant now);
    // The same two writes over the stored values of the items, whichever note reader produced them.
    void replaceTodos(const std::vector<storage::TodoItemValues>& items, HubItemSource source, const Uuid& meetingID);
    void replaceDoneTodos(const std::vector<storage::TodoItemValues>& items, HubItemSource source,
                          const Uuid& meetingID, Instant now);

    // Observers of committed hub-item writes. Each is called on the database's executor after every
    // commit that changed to-dos, ticked to-dos or decisions; one that touches interface state must hop
    // to the main thread itself.
    using HubItemsObserver = std::function<void()>;
    std::uint64_t addHubItemsObserver(HubItemsObserver observer);
    void removeHubItemsObserver(std::uint64_t token);

    // --- Links and people ---
    void replaceLinks(const std::vector<MeetingLinkRecord>& links, const Uuid& meetingID);
    std::vector<MeetingLinkRecord> links(const Uuid& meetingID);
    std::vector<Uuid> mentions(const Uuid& meetingID);
    std::unordered_map<Uuid, std::vector<std::string>> allPeople();

    // Replaces a meeting's names of one source ("attendee" or "speaker") inside the caller's transaction.
    static void replacePeople(const std::vector<std::string>& names, const std::string& source,
                              const Uuid& meetingID, storage::SQLiteConnection& connection);
    static std::vector<std::string> attendeeNames(const MeetingMetadata& meeting);
    static std::vector<std::string> namedSpeakers(const TranscriptDocument& document);
    // Replaces a meeting's calendar attendee rows inside the caller's transaction.
    static void replaceAttendees(const std::vector<MeetingCalendarEvent::Attendee>& attendees, const Uuid& meetingID,
                                 storage::SQLiteConnection& connection);

    // --- Whole-library reads for the dozu ---
    std::vector<DozuLinkRow> allLinks();
    std::vector<HubTodoRow> allOpenTodos();
    std::vector<DozuTickedRow> allTickedTodos();
    std::vector<HubDecisionRow> allDecisions();
    std::unordered_set<Uuid> allMeetingIDs();

    // Runs `work` with the open connection on the database's executor, one call at a time with every
    // other operation. For operations of the index written elsewhere.
    template <typename Work>
    auto withConnection(Work work) -> std::invoke_result_t<Work, storage::SQLiteConnection&> {
        return executor_.sync([&]() -> std::invoke_result_t<Work, storage::SQLiteConnection&> {
            return work(requireConnection());
        });
    }

    static bool meetingExists(const Uuid& id, storage::SQLiteConnection& connection);
    static void requireMeeting(const Uuid& id, storage::SQLiteConnection& connection);

private:
    static void migrateFromVersionThree(storage::SQLiteConnection& connection);
    static void migrateFromVersionFour(storage::SQLiteConnection& connection);
    static void migrateFromVersionFive(storage::SQLiteConnection& connection);
    static void migrateFromVersionSix(storage::SQLiteConnection& connection);
    static void migrateFromVersionSeven(storage::SQLiteConnection& connection);

    static void deleteRows(const char* table, const Uuid& meetingID, const std::string& context,
                           storage::SQLiteConnection& connection);

    storage::SQLiteConnection& requireConnection();
    // Refuses words of a meeting this session has not yet seen the record of, so a protected meeting
    // cannot slip words in before its row is refreshed. Called after the meeting is known to exist.
    void requireWordsAccepted(const Uuid& meetingID) const;
    void refuseProtectedWords(const Uuid& meetingID) const;

    // Hub-item writes run in their own transaction and tell the observers after the commit.
    void replaceWrittenItems(const std::string& markdown, const Uuid& meetingID,
                             storage::SQLiteConnection& connection);
    void clearWrittenItems(const Uuid& meetingID, storage::SQLiteConnection& connection);
    void notifyHubItemsChanged();

    // Runs `erase` with secure delete on, then, when it erased something, merges `ftsTables` and empties
    // the write-ahead log; the previous secure-delete setting is restored on every exit.
    bool eraseSecurely(const std::vector<const char*>& ftsTables,
                       const std::function<bool(storage::SQLiteConnection&)>& erase);

    static Clock& defaultClock();

    Clock* clock_;
    std::filesystem::path url_;
    std::unique_ptr<storage::SQLiteConnection> connection_;
    std::unordered_set<Uuid> protectedMeetings_;
    std::unordered_set<Uuid> seenMeetings_;

    std::mutex observersMutex_;
    std::uint64_t nextObserverToken_ = 1;
    std::map<std::uint64_t, HubItemsObserver> hubItemsObservers_;

    // Declared last so it stops (finishing queued calls) before the connection is released.
    SerialExecutor executor_{"index-database"};
};

} // namespace lumivane
