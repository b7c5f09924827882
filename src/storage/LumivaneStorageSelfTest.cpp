#include "storage/LumivaneStorageSelfTest.h"

#include "storage/MeetingDatabase.h"
#include "storage/StorageSchema.h"

namespace lumivane {

using storage::SQLiteConnection;
using storage::SQLiteStatement;
using storage::SQLiteStep;

namespace {

Instant at(double seconds) { return Instant::fromSecondsSince1970(seconds); }

void check(bool holds, const char* label) {
    if (!holds) throw LumivaneStorageError::selfTestFailed(label);
}

std::vector<MeetingSearchDocument> documentsFound(MeetingDatabase& database, const char* word) {
    std::vector<MeetingSearchDocument> documents;
    for (const MeetingSearchResult& hit : database.search(word, 50)) documents.push_back(hit.document);
    return documents;
}

using Documents = std::vector<MeetingSearchDocument>;

StorageSelfTestReport exercise(MeetingDatabase& database) {
    const MeetingMetadata first(Uuid::random(), "Storage test", at(1000), at(1600), MeetingStatus::ready,
                                "sales-discovery", MeetingCaptureMode::inPerson, Uuid::random());
    const MeetingMetadata second(Uuid::random(), "Later meeting", at(2000), std::nullopt, MeetingStatus::recording,
                                 std::string(MeetingMetadata::generalTemplateID), MeetingCaptureMode::conversation);
    const TranscriptDocument firstTranscript(
        first.id, {TranscriptSegment::make(500, 1500, AudioChannel::system, std::nullopt, "The quasar proposal is ready."),
                   TranscriptSegment::make(2000, 3000, AudioChannel::microphone, std::nullopt, "I will send it tomorrow.")});
    const TranscriptDocument replacementTranscript(
        first.id, {TranscriptSegment::make(5000, 6000, AudioChannel::system, std::nullopt, "The nebula plan replaced it.")});
    const std::vector<RawNote> firstNotes{RawNote{900, "pricing question", true}};
    const std::vector<RawNote> replacementNotes{RawNote{5500, "budget follow-up", true}};
    const std::string firstNote = "# Summary\n\nLaunch the comet pilot.";
    const std::string replacementNote = "# Summary\n\nReview the meteor budget.";

    database.upsertMeeting(first);
    database.upsertMeeting(second);
    check(database.loadMeeting(first.id) == first, "meeting round trip");

    const std::vector<MeetingMetadata> listed = database.listMeetings();
    std::vector<Uuid> listedIDs;
    for (const auto& meeting : listed) listedIDs.push_back(meeting.id);
    check(listedIDs == std::vector<Uuid>{second.id, first.id}, "meeting ordering");

    database.replaceTranscript(firstTranscript);
    check(database.loadTranscript(first.id) == firstTranscript, "transcript round trip");

    database.replaceRawNotes(firstNotes, first.id);
    check(database.loadRawNotes(first.id) == firstNotes, "raw-note round trip");

    database.saveEnhancedNotes(firstNote, first.id, at(1700));
    check(database.loadEnhancedNotes(first.id) == StoredEnhancedNotes{first.id, firstNote, at(1700)},
          "enhanced-note round trip");

    check(documentsFound(database, "quasar") == Documents{MeetingSearchDocument::transcript},
          "transcript FTS insert trigger");
    check(documentsFound(database, "pricing") == Documents{MeetingSearchDocument::rawNote},
          "raw-note FTS insert trigger");
    check(documentsFound(database, "comet") == Documents{MeetingSearchDocument::enhancedNote},
          "enhanced-note FTS insert trigger");

    database.replaceTranscript(replacementTranscript);
    check(documentsFound(database, "quasar").empty(), "transcript FTS delete trigger");
    check(documentsFound(database, "nebula") == Documents{MeetingSearchDocument::transcript},
          "replacement transcript indexing");

    database.replaceRawNotes(replacementNotes, first.id);
    check(documentsFound(database, "pricing").empty(), "raw-note FTS delete trigger");

    database.saveEnhancedNotes(replacementNote, first.id, at(1800));
    check(documentsFound(database, "comet").empty(), "enhanced-note FTS update trigger");
    check(documentsFound(database, "meteor") == Documents{MeetingSearchDocument::enhancedNote},
          "enhanced-note reindexing");

    check(database.deleteMeeting(first.id), "meeting deletion");
    check(documentsFound(database, "nebula").empty(), "cascade transcript FTS delete");
    check(documentsFound(database, "budget").empty(), "cascade raw-note FTS delete");
    check(documentsFound(database, "meteor").empty(), "cascade note FTS delete");
    check(database.schemaVersion() == MeetingDatabase::latestSchemaVersion, "forward schema migration");

    return StorageSelfTestReport{MeetingDatabase::latestSchemaVersion, static_cast<std::int64_t>(listed.size()),
                                 static_cast<std::int64_t>(firstTranscript.segments.size()), true};
}

// Builds an old-version file by hand through a plain connection, which is closed again before the
// index opens the file.
template <typename Build>
void buildFixture(const std::filesystem::path& url, Build&& build) {
    SQLiteConnection connection(url, false);
    try {
        storage::transaction(connection, [&] { build(connection); });
    } catch (...) {
        try {
            connection.close();
        } catch (...) {
        }
        throw;
    }
    try {
        connection.close();
    } catch (...) {
        try {
            connection.close();
        } catch (...) {
        }
        throw;
    }
}

void seedMeeting(SQLiteConnection& connection, const std::string& sql, const std::string& context,
                 const char* unexpectedRow, const std::vector<std::string>& texts, const Uuid& id,
                 std::int64_t startedAt) {
    connection.withStatement(sql, context, [&](SQLiteStatement& statement) {
        statement.bind(id.lowercased(), 1);
        statement.bind(texts[0], 2);
        statement.bind(startedAt, 3);
        for (std::size_t i = 1; i < texts.size(); ++i) statement.bind(texts[i], static_cast<int>(i + 3));
        if (statement.step() != SQLiteStep::done) throw LumivaneStorageError::corruptData(unexpectedRow);
    });
}

// Opens the migrated fixture, runs `checks` and shuts the index down, whatever happens.
template <typename Checks>
void withMigratedIndex(const std::filesystem::path& url, Checks&& checks) {
    MeetingDatabase database(url);
    try {
        checks(database);
    } catch (...) {
        try {
            database.shutdown();
        } catch (...) {
        }
        throw;
    }
    try {
        database.shutdown();
    } catch (...) {
        try {
            database.shutdown();
        } catch (...) {
        }
        throw;
    }
}

void exerciseVersionOneMigration(const std::filesystem::path& url) {
    const Uuid id = Uuid::random();
    buildFixture(url, [&](SQLiteConnection& connection) {
        connection.execute(storage::StorageSchema::versionOneScript, "creating the version-1 migration fixture");
        seedMeeting(connection,
                    "INSERT INTO meetings (id, title, started_at, ended_at, status)\nVALUES (?, ?, ?, NULL, ?)",
                    "seeding a version-1 meeting", "The version-1 fixture insert unexpectedly returned a row.",
                    {"Legacy meeting", "ready"}, id, 3000000);
        connection.execute("PRAGMA user_version = 1", "recording the version-1 migration fixture");
    });
    withMigratedIndex(url, [&](MeetingDatabase& database) {
        check(database.schemaVersion() == MeetingDatabase::latestSchemaVersion,
              "version-1 database migrates to the latest schema");
        const auto loaded = database.loadMeeting(id);
        check(loaded.has_value(), "migrated meeting remains readable");
        check(loaded->templateID == "general", "legacy meeting receives the general template");
        check(loaded->captureMode == MeetingCaptureMode::conversation,
              "legacy meeting receives conversation capture mode");
        check(!loaded->folderID, "legacy meeting remains unfiled");
        const MeetingMetadata updated(loaded->id, loaded->title, loaded->startedAt, loaded->endedAt, loaded->status,
                                      "one-on-one", MeetingCaptureMode::inPerson, Uuid::random());
        database.upsertMeeting(updated);
        check(database.loadMeeting(id) == updated, "migrated meeting stores template and capture mode updates");
    });
}

void exerciseVersionTwoMigration(const std::filesystem::path& url) {
    const Uuid id = Uuid::random();
    buildFixture(url, [&](SQLiteConnection& connection) {
        connection.execute(storage::StorageSchema::versionOneScript, "creating the version-2 migration fixture base");
        connection.execute(storage::StorageSchema::addTemplateIDColumn, "adding the version-2 template column");
        connection.execute(storage::StorageSchema::addCaptureModeColumn, "adding the version-2 capture-mode column");
        seedMeeting(connection,
                    "INSERT INTO meetings\n    (id, title, started_at, ended_at, status, template_id, capture_mode)\n"
                    "VALUES (?, ?, ?, NULL, ?, ?, ?)",
                    "seeding a version-2 meeting", "The version-2 fixture insert unexpectedly returned a row.",
                    {"Version two meeting", "ready", "standup", "inPerson"}, id, 4000000);
        connection.execute("PRAGMA user_version = 2", "recording the version-2 migration fixture");
    });
    withMigratedIndex(url, [&](MeetingDatabase& database) {
        check(database.schemaVersion() == MeetingDatabase::latestSchemaVersion,
              "version-2 database migrates to the latest schema");
        const auto loaded = database.loadMeeting(id);
        check(loaded.has_value(), "version-2 migrated meeting remains readable");
        check(loaded->templateID == "standup", "v2 template is preserved");
        check(loaded->captureMode == MeetingCaptureMode::inPerson, "v2 capture mode is preserved");
        check(!loaded->folderID, "v2 meeting defaults to unfiled");
        MeetingMetadata updated = *loaded;
        const Uuid folder = Uuid::random();
        updated.folderID = folder;
        database.upsertMeeting(updated);
        const auto reloaded = database.loadMeeting(id);
        check(reloaded && reloaded->folderID == folder, "migrated meeting stores a logical folder assignment");
    });
}

} // namespace

StorageSelfTestReport LumivaneStorageSelfTest::run(const std::filesystem::path& folder) {
    const std::filesystem::path scratch = folder / ("lumivane-storage-selftest-" + Uuid::random().uuidString());
    MeetingDatabase database(scratch / "selftest.sqlite3");
    try {
        const StorageSelfTestReport report = exercise(database);
        database.shutdown();
        exerciseVersionOneMigration(scratch / "migration-v1.sqlite3");
        exerciseVersionTwoMigration(scratch / "migration-v2.sqlite3");
        std::filesystem::remove_all(scratch);
        return report;
    } catch (...) {
        try {
            database.shutdown();
        } catch (...) {
        }
        std::error_code ignored;
        std::filesystem::remove_all(scratch, ignored);
        throw;
    }
}

} // namespace lumivane
