#include "StorageTestSupport.h"

#include "storage/StorageSchema.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <cmath>
#include <limits>

namespace lumivane::testing {
namespace {

using Kind = LumivaneStorageError::Kind;
using storage::SQLiteConnection;

mode_t permissions(const std::filesystem::path& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

std::set<std::string> tableColumns(SQLiteConnection& connection, const std::string& table) {
    std::set<std::string> names;
    connection.withStatement("SELECT name FROM pragma_table_info(?)", "listing columns",
                             [&](storage::SQLiteStatement& statement) {
                                 statement.bind(table, 1);
                                 while (statement.step() == storage::SQLiteStep::row) names.insert(*statement.textAt(0));
                             });
    return names;
}

using IndexSchemaTest = IndexTest;

TEST_F(IndexSchemaTest, AFreshIndexHoldsTheWholeSchemaAtVersionEight) {
    EXPECT_EQ(database->schemaVersion(), 8);
    EXPECT_EQ(side->scalarText("PRAGMA journal_mode", "reading the journal mode"), "wal");
    const std::set<std::string> tables = schemaNames("table");
    for (const char* table : {"meetings", "transcript_segments", "raw_note_lines", "notes", "links", "meeting_people",
                              "todos", "decisions", "meeting_attendees", "todos_done", "todo_sources_seen",
                              "transcript_fts", "raw_note_lines_fts", "notes_fts"}) {
        EXPECT_TRUE(tables.count(table)) << table;
    }
    EXPECT_EQ(schemaNames("trigger"),
              (std::set<std::string>{"transcript_segments_ai", "transcript_segments_ad", "transcript_segments_au",
                                     "raw_note_lines_ai", "raw_note_lines_ad", "raw_note_lines_au", "notes_ai",
                                     "notes_ad", "notes_au"}));
    const std::set<std::string> indexes = schemaNames("index");
    for (const char* index : {"meetings_started_at_idx", "meetings_folder_started_at_idx",
                              "transcript_segments_meeting_time_idx", "raw_note_lines_meeting_time_idx",
                              "links_to_idx", "links_from_idx", "meeting_attendees_key_idx",
                              "meeting_attendees_domain_idx", "todos_done_at_idx"}) {
        EXPECT_TRUE(indexes.count(index)) << index;
    }
    EXPECT_EQ(tableColumns(*side, "meetings"),
              (std::set<std::string>{"id", "title", "started_at", "ended_at", "status", "template_id",
                                     "capture_mode", "folder_id", "notes_edited_at"}));
}

TEST_F(IndexSchemaTest, TheFileAndItsCompanionsAreOwnerOnly) {
    for (const char* suffix : {"", "-wal", "-shm"}) {
        const std::filesystem::path file = path.string() + suffix;
        ASSERT_TRUE(std::filesystem::exists(file)) << file;
        EXPECT_EQ(permissions(file), 0600u) << file;
    }
}

TEST_F(IndexSchemaTest, StatusCheckRefusesPausedWithConstraintCodes) {
    const auto error = storageErrorOf([&] {
        side->execute("INSERT INTO meetings (id, title, started_at, status) VALUES ('x', 't', 0, 'paused')",
                      "inserting a paused meeting");
    });
    EXPECT_EQ(error.code(), SQLITE_CONSTRAINT);
    EXPECT_EQ(error.extendedCode(), SQLITE_CONSTRAINT_CHECK);
}

TEST_F(IndexSchemaTest, DeletingAMeetingRemovesItsRowsEverywhereAndItsSearchEntries) {
    const Uuid id = insertMeetingRow(1000);
    const std::string m = "'" + id.lowercased() + "'";
    side->execute("INSERT INTO transcript_segments (meeting_id, ordinal, t_start_ms, t_end_ms, channel, speaker, text) "
                  "VALUES (" + m + ", 0, 0, 10, 'system', 'Them', 'zephyr words');"
                  "INSERT INTO raw_note_lines (meeting_id, ordinal, t_ms, text) VALUES (" + m + ", 0, 0, 'zephyr line');"
                  "INSERT INTO notes (meeting_id, enhanced_md, enhanced_at) VALUES (" + m + ", 'zephyr note', 0);"
                  "INSERT INTO links (from_id, to_id) VALUES (" + m + ", 'elsewhere');"
                  "INSERT INTO meeting_people VALUES (" + m + ", 'Ann', 'speaker');"
                  "INSERT INTO todos VALUES (" + m + ", 'own', 0, 0, 0, 'do', NULL);"
                  "INSERT INTO decisions VALUES (" + m + ", 0, 'decide', NULL);"
                  "INSERT INTO meeting_attendees (meeting_id, ordinal, name) VALUES (" + m + ", 0, 'Ann');"
                  "INSERT INTO todos_done VALUES (" + m + ", 'own', 0, 0, 0, 'done', NULL, NULL);"
                  "INSERT INTO todo_sources_seen VALUES (" + m + ", 'own');",
                  "seeding");
    for (const char* fts : {"transcript_fts", "raw_note_lines_fts", "notes_fts"}) {
        EXPECT_EQ(count(std::string(fts) + " WHERE " + fts + " MATCH 'zephyr'"), 1) << fts;
    }
    EXPECT_TRUE(database->deleteMeeting(id));
    for (const char* table : {"transcript_segments", "raw_note_lines", "notes", "links", "meeting_people", "todos",
                              "decisions", "meeting_attendees", "todos_done", "todo_sources_seen"}) {
        EXPECT_EQ(count(table), 0) << table;
    }
    for (const char* fts : {"transcript_fts", "raw_note_lines_fts", "notes_fts"}) {
        EXPECT_EQ(count(std::string(fts) + " WHERE " + fts + " MATCH 'zephyr'"), 0) << fts;
    }
    EXPECT_FALSE(database->deleteMeeting(id));
}

TEST_F(IndexSchemaTest, AReaderOnASecondConnectionSeesCommittedWritesWhileTheWriterHoldsTheFile) {
    MeetingDatabase reader(path, MeetingDatabase::readOnly);
    EXPECT_TRUE(reader.allMeetingIDs().empty());
    side->execute("BEGIN IMMEDIATE", "holding the write lock");
    insertMeetingRow(5);
    EXPECT_TRUE(reader.allMeetingIDs().empty()); // not committed yet: the reader is not blocked
    side->execute("COMMIT", "committing");
    EXPECT_EQ(reader.allMeetingIDs().size(), 1u);
    EXPECT_EQ(reader.schemaVersion(), 8);
}

class SchemaFileTest : public ::testing::Test {
protected:
    TestEnvironment env;
    std::filesystem::path path = env.root() / "index.sqlite3";
};

TEST_F(SchemaFileTest, NewerOrNegativeVersionsAreRefusedAndLeftAsTheyWere) {
    for (const std::int64_t version : {9, -1}) {
        std::filesystem::remove(path);
        {
            SQLiteConnection connection(path, false);
            connection.execute("PRAGMA user_version = " + std::to_string(version), "setting the version");
        }
        const auto error = storageErrorOf([&] { MeetingDatabase database(path); });
        EXPECT_EQ(error.kind(), Kind::unsupportedSchema);
        EXPECT_EQ(error.found(), version);
        EXPECT_EQ(error.supported(), 8);
        SQLiteConnection check(path, true);
        EXPECT_EQ(check.scalarInt("PRAGMA user_version", "reading"), version);
        EXPECT_EQ(check.scalarInt("SELECT COUNT(*) FROM sqlite_master", "counting"), 0);
    }
    EXPECT_EQ(storageErrorOf([&] { MeetingDatabase database(path); }).errorDescription(),
              "The database schema is version -1, but this build supports up to version 8.");
}

TEST_F(SchemaFileTest, AFileThatIsNotADatabaseIsRefusedWithAnSqliteError) {
    writeFile(path, std::string(4096, 'x'));
    const auto error = storageErrorOf([&] { MeetingDatabase database(path); });
    EXPECT_EQ(error.kind(), Kind::sqlite);
    EXPECT_EQ(error.code(), SQLITE_NOTADB);
    EXPECT_EQ(readFile(path), std::string(4096, 'x'));
}

TEST_F(SchemaFileTest, AVersionOneFileMigratesWithItsMeetingAndColumnDefaults) {
    const Uuid id = Uuid::random();
    {
        SQLiteConnection connection(path, false);
        storage::transaction(connection, [&] {
            connection.execute(storage::StorageSchema::versionOneScript, "building a version-1 file");
            connection.execute("INSERT INTO meetings (id, title, started_at, status) VALUES ('" + id.lowercased() +
                                   "', 'Legacy', 3000000, 'ready')",
                               "seeding");
            connection.execute("PRAGMA user_version = 1", "recording version 1");
        });
    }
    MeetingDatabase database(path);
    EXPECT_EQ(database.schemaVersion(), 8);
    SQLiteConnection check(path, true);
    check.withStatement("SELECT template_id, capture_mode, folder_id, notes_edited_at, title FROM meetings", "reading",
                        [](storage::SQLiteStatement& statement) {
                            ASSERT_EQ(statement.step(), storage::SQLiteStep::row);
                            EXPECT_EQ(statement.textAt(0), "general");
                            EXPECT_EQ(statement.textAt(1), "conversation");
                            EXPECT_TRUE(statement.isNull(2));
                            EXPECT_TRUE(statement.isNull(3));
                            EXPECT_EQ(statement.textAt(4), "Legacy");
                        });
}

TEST_F(SchemaFileTest, AFailedStepKeepsTheStepsCommittedBeforeIt) {
    {
        SQLiteConnection connection(path, false);
        // A version-3 file that already has the column step 3 to 4 adds: that step fails and rolls back.
        connection.execute(storage::StorageSchema::versionOneScript, "version 1");
        connection.execute(storage::StorageSchema::addTemplateIDColumn, "version 2");
        connection.execute(storage::StorageSchema::addCaptureModeColumn, "version 2");
        connection.execute("ALTER TABLE meetings ADD COLUMN folder_id TEXT; "
                           "ALTER TABLE meetings ADD COLUMN notes_edited_at INTEGER; PRAGMA user_version = 3",
                           "a damaged version 3");
    }
    const auto error = storageErrorOf([&] { MeetingDatabase database(path); });
    EXPECT_EQ(error.kind(), Kind::sqlite);
    EXPECT_EQ(error.context(), "adding the notes edit time");
    SQLiteConnection check(path, true);
    EXPECT_EQ(check.scalarInt("PRAGMA user_version", "reading"), 3);
}

TEST_F(SchemaFileTest, TheDatabaseOpensOnlyFilePaths) {
    for (const char* bad : {"", "https://example.com/index.sqlite3", "/tmp/folder/"}) {
        const auto error = storageErrorOf([&] { MeetingDatabase database{std::filesystem::path(bad)}; });
        EXPECT_EQ(error.kind(), Kind::databaseURLMustBeAFile) << bad;
    }
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::current_path() / "https:"));
}

TEST_F(SchemaFileTest, OpeningCreatesMissingFoldersAndReadOnlyNeedsTheFile) {
    const auto nested = env.root() / "a" / "b" / "index.sqlite3";
    const auto error = storageErrorOf([&] { MeetingDatabase database(nested, MeetingDatabase::readOnly); });
    EXPECT_EQ(error.kind(), Kind::sqlite);
    EXPECT_EQ(error.context(), "opening index.sqlite3");
    MeetingDatabase database(nested / ".." / "index.sqlite3");
    EXPECT_EQ(database.url(), env.root() / "a" / "b" / "index.sqlite3");
    EXPECT_TRUE(std::filesystem::exists(nested));
}

TEST_F(SchemaFileTest, ShutdownClosesForGood) {
    MeetingDatabase database(path);
    database.shutdown();
    database.shutdown();
    EXPECT_EQ(storageErrorOf([&] { database.schemaVersion(); }).kind(), Kind::databaseClosed);
    EXPECT_EQ(storageErrorOf([&] { database.allLinks(); }).kind(), Kind::databaseClosed);
}

TEST(DefaultDatabaseURL, LivesInTheDataFolder) {
    TestEnvironment env;
    EXPECT_EQ(MeetingDatabase::defaultDatabaseURL(), env.libraryRoot() / "lumivane.sqlite3");
    EXPECT_TRUE(std::filesystem::is_directory(env.dataHome()));
}

TEST(UnixMilliseconds, RoundsHalvesAwayFromZeroAndRefusesTheOutOfRange) {
    EXPECT_EQ(MeetingDatabase::unixMilliseconds(Instant::fromSecondsSince1970(1.0005), "f"), 1001);
    EXPECT_EQ(MeetingDatabase::unixMilliseconds(Instant::fromSecondsSince1970(-0.0015), "f"), -2);
    EXPECT_EQ(MeetingDatabase::unixMilliseconds(Instant::fromSecondsSince1970(1000), "f"), 1000000);
    for (double bad : {1e16, -1e17, std::numeric_limits<double>::infinity(), std::nan("")}) {
        const auto error = storageErrorOf(
            [&] { MeetingDatabase::unixMilliseconds(Instant::fromSecondsSince1970(bad), "meeting.startedAt"); });
        EXPECT_EQ(error.errorDescription(),
                  "Lumivane refused an invalid value: meeting.startedAt is outside SQLite's date range.");
    }
}

} // namespace
} // namespace lumivane::testing
