#include "storage/StorageSchema.h"

#include "storage/MeetingDatabase.h"
#include "storage/SQLiteConnection.h"

#include <cctype>

namespace lumivane::storage {

const char* const StorageSchema::versionOneScript = R"SQL(
CREATE TABLE meetings (
    id TEXT PRIMARY KEY NOT NULL,
    title TEXT NOT NULL,
    started_at INTEGER NOT NULL,
    ended_at INTEGER,
    status TEXT NOT NULL CHECK (status IN ('recording', 'captured', 'processing', 'ready', 'failed')),
    CHECK (ended_at IS NULL OR ended_at >= started_at)
);
CREATE INDEX meetings_started_at_idx ON meetings(started_at DESC);

CREATE TABLE transcript_segments (
    id INTEGER PRIMARY KEY,
    meeting_id TEXT NOT NULL REFERENCES meetings(id) ON DELETE CASCADE,
    ordinal INTEGER NOT NULL CHECK (ordinal >= 0),
    t_start_ms INTEGER NOT NULL CHECK (t_start_ms >= 0),
    t_end_ms INTEGER NOT NULL CHECK (t_end_ms >= t_start_ms),
    channel TEXT NOT NULL CHECK (channel IN ('microphone', 'system')),
    speaker TEXT NOT NULL,
    text TEXT NOT NULL,
    UNIQUE (meeting_id, ordinal)
);
CREATE INDEX transcript_segments_meeting_time_idx ON transcript_segments(meeting_id, ordinal);
CREATE VIRTUAL TABLE transcript_fts USING fts5(
    text,
    content = 'transcript_segments',
    content_rowid = 'id',
    tokenize = 'unicode61 remove_diacritics 2'
);
CREATE TRIGGER transcript_segments_ai AFTER INSERT ON transcript_segments BEGIN
    INSERT INTO transcript_fts(rowid, text) VALUES (new.id, new.text);
END;
CREATE TRIGGER transcript_segments_ad AFTER DELETE ON transcript_segments BEGIN
    INSERT INTO transcript_fts(transcript_fts, rowid, text) VALUES ('delete', old.id, old.text);
END;
CREATE TRIGGER transcript_segments_au AFTER UPDATE ON transcript_segments BEGIN
    INSERT INTO transcript_fts(transcript_fts, rowid, text) VALUES ('delete', old.id, old.text);
    INSERT INTO transcript_fts(rowid, text) VALUES (new.id, new.text);
END;

CREATE TABLE raw_note_lines (
    id INTEGER PRIMARY KEY,
    meeting_id TEXT NOT NULL REFERENCES meetings(id) ON DELETE CASCADE,
    ordinal INTEGER NOT NULL CHECK (ordinal >= 0),
    t_ms INTEGER NOT NULL CHECK (t_ms >= 0),
    text TEXT NOT NULL,
    UNIQUE (meeting_id, ordinal)
);
CREATE INDEX raw_note_lines_meeting_time_idx ON raw_note_lines(meeting_id, ordinal);
CREATE VIRTUAL TABLE raw_note_lines_fts USING fts5(
    text,
    content = 'raw_note_lines',
    content_rowid = 'id',
    tokenize = 'unicode61 remove_diacritics 2'
);
CREATE TRIGGER raw_note_lines_ai AFTER INSERT ON raw_note_lines BEGIN
    INSERT INTO raw_note_lines_fts(rowid, text) VALUES (new.id, new.text);
END;
CREATE TRIGGER raw_note_lines_ad AFTER DELETE ON raw_note_lines BEGIN
    INSERT INTO raw_note_lines_fts(raw_note_lines_fts, rowid, text) VALUES ('delete', old.id, old.text);
END;
CREATE TRIGGER raw_note_lines_au AFTER UPDATE ON raw_note_lines BEGIN
    INSERT INTO raw_note_lines_fts(raw_note_lines_fts, rowid, text) VALUES ('delete', old.id, old.text);
    INSERT INTO raw_note_lines_fts(rowid, text) VALUES (new.id, new.text);
END;

CREATE TABLE notes (
    meeting_id TEXT PRIMARY KEY NOT NULL REFERENCES meetings(id) ON DELETE CASCADE,
    enhanced_md TEXT NOT NULL,
    enhanced_at INTEGER NOT NULL
);
CREATE VIRTUAL TABLE notes_fts USING fts5(
    enhanced_md,
    content = 'notes',
    content_rowid = 'rowid',
    tokenize = 'unicode61 remove_diacritics 2'
);
CREATE TRIGGER notes_ai AFTER INSERT ON notes BEGIN
    INSERT INTO notes_fts(rowid, enhanced_md) VALUES (new.rowid, new.enhanced_md);
END;
CREATE TRIGGER notes_ad AFTER DELETE ON notes BEGIN
    INSERT INTO notes_fts(notes_fts, rowid, enhanced_md) VALUES ('delete', old.rowid, old.enhanced_md);
END;
CREATE TRIGGER notes_au AFTER UPDATE ON notes BEGIN
    INSERT INTO notes_fts(notes_fts, rowid, enhanced_md) VALUES ('delete', old.rowid, old.enhanced_md);
    INSERT INTO notes_fts(rowid, enhanced_md) VALUES (new.rowid, new.enhanced_md);
END;
)SQL";

const char* const StorageSchema::addTemplateIDColumn =
    "ALTER TABLE meetings ADD COLUMN template_id TEXT NOT NULL DEFAULT 'general'";

const char* const StorageSchema::addCaptureModeColumn =
    "ALTER TABLE meetings ADD COLUMN capture_mode TEXT NOT NULL DEFAULT 'conversation' "
    "CHECK (capture_mode IN ('conversation', 'inPerson'))";

namespace {

const char* const linksAndPeopleScript = R"SQL(
CREATE TABLE links (
    from_id TEXT NOT NULL REFERENCES meetings(id) ON DELETE CASCADE,
    to_id TEXT NOT NULL,
    seconds INTEGER CHECK (seconds IS NULL OR seconds >= 0)
);
CREATE INDEX links_to_idx ON links(to_id);
CREATE INDEX links_from_idx ON links(from_id);
CREATE TABLE meeting_people (
    meeting_id TEXT NOT NULL REFERENCES meetings(id) ON DELETE CASCADE,
    name TEXT NOT NULL,
    source TEXT NOT NULL CHECK (source IN ('attendee', 'speaker')),
    PRIMARY KEY (meeting_id, name, source)
);
)SQL";

const char* const todosAndDecisionsScript = R"SQL(
CREATE TABLE todos (
    meeting_id TEXT NOT NULL REFERENCES meetings(id) ON DELETE CASCADE,
    source TEXT NOT NULL CHECK (source IN ('written', 'own')),
    ordinal INTEGER NOT NULL CHECK (ordinal >= 0),
    block_index INTEGER NOT NULL,
    item_index INTEGER NOT NULL,
    text TEXT NOT NULL,
    seconds INTEGER CHECK (seconds IS NULL OR seconds >= 0),
    PRIMARY KEY (meeting_id, source, ordinal)
);
CREATE TABLE decisions (
    meeting_id TEXT NOT NULL REFERENCES meetings(id) ON DELETE CASCADE,
    ordinal INTEGER NOT NULL CHECK (ordinal >= 0),
    text TEXT NOT NULL,
    seconds INTEGER CHECK (seconds IS NULL OR seconds >= 0),
    PRIMARY KEY (meeting_id, ordinal)
);
)SQL";

const char* const attendeesScript = R"SQL(
CREATE TABLE IF NOT EXISTS meeting_attendees (
    meeting_id TEXT NOT NULL REFERENCES meetings(id) ON DELETE CASCADE,
    ordinal INTEGER NOT NULL CHECK (ordinal >= 0),
    name TEXT,
    email_key TEXT,
    domain TEXT,
    organizer INTEGER NOT NULL DEFAULT 0 CHECK (organizer IN (0, 1)),
    PRIMARY KEY (meeting_id, ordinal)
);
CREATE INDEX IF NOT EXISTS meeting_attendees_key_idx ON meeting_attendees(email_key);
CREATE INDEX IF NOT EXISTS meeting_attendees_domain_idx ON meeting_attendees(domain);
)SQL";

const char* const tickedTodosScript = R"SQL(
CREATE TABLE IF NOT EXISTS todos_done (
    meeting_id TEXT NOT NULL REFERENCES meetings(id) ON DELETE CASCADE,
    source TEXT NOT NULL CHECK (source IN ('written', 'own')),
    ordinal INTEGER NOT NULL CHECK (ordinal >= 0),
    block_index INTEGER NOT NULL,
    item_index INTEGER NOT NULL,
    text TEXT NOT NULL,
    seconds INTEGER CHECK (seconds IS NULL OR seconds >= 0),
    done_at INTEGER CHECK (done_at IS NULL OR done_at >= 0),
    PRIMARY KEY (meeting_id, source, ordinal)
);
CREATE INDEX IF NOT EXISTS todos_done_at_idx ON todos_done(done_at);
CREATE TABLE IF NOT EXISTS todo_sources_seen (
    meeting_id TEXT NOT NULL REFERENCES meetings(id) ON DELETE CASCADE,
    source TEXT NOT NULL CHECK (source IN ('written', 'own')),
    PRIMARY KEY (meeting_id, source)
);
)SQL";

bool equalsIgnoringCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

} // namespace
} // namespace lumivane::storage

namespace lumivane {

using storage::SQLiteConnection;
using storage::StorageSchema;

void MeetingDatabase::configure(SQLiteConnection& connection) {
    const std::string mode = connection.scalarText("PRAGMA journal_mode = WAL", "enabling WAL journal mode");
    if (!storage::equalsIgnoringCase(mode, "wal")) {
        throw LumivaneStorageError::corruptData("SQLite reported journal_mode=" + mode + " after WAL was requested.");
    }
    connection.execute("PRAGMA foreign_keys = ON", "enabling foreign-key enforcement");
    if (connection.scalarInt("PRAGMA foreign_keys", "verifying foreign-key enforcement") != 1) {
        throw LumivaneStorageError::corruptData("SQLite did not enable foreign-key enforcement.");
    }
    connection.execute("PRAGMA synchronous = FULL", "configuring WAL durability");
    connection.execute("PRAGMA wal_autocheckpoint = 1000", "configuring WAL checkpoints");
    std::int64_t version = connection.scalarInt("PRAGMA user_version", "reading the schema version");

    if (version == latestSchemaVersion) return;
    if (version > latestSchemaVersion || version < 0) {
        throw LumivaneStorageError::unsupportedSchema(version, latestSchemaVersion);
    }
    if (version == 0) {
        storage::transaction(connection, [&] {
            connection.execute(StorageSchema::versionOneScript, "creating schema version 1");
            connection.execute("PRAGMA user_version = 1", "recording schema version 1");
        });
        version = 1;
    }
    if (version == 1) {
        storage::transaction(connection, [&] {
            connection.execute(StorageSchema::addTemplateIDColumn, "adding the meeting template id");
            connection.execute(StorageSchema::addCaptureModeColumn, "adding the meeting capture mode");
            connection.execute("PRAGMA user_version = 2", "recording schema version 2");
        });
        version = 2;
    }
    if (version == 2) {
        storage::transaction(connection, [&] {
            connection.execute("ALTER TABLE meetings ADD COLUMN folder_id TEXT", "adding the logical meeting folder id");
            connection.execute("CREATE INDEX meetings_folder_started_at_idx ON meetings(folder_id, started_at DESC)",
                               "indexing meetings by logical folder");
            connection.execute("PRAGMA user_version = 3", "recording schema version 3");
        });
        version = 3;
    }
    if (version == 3) {
        migrateFromVersionThree(connection);
        version = 4;
    }
    if (version == 4) {
        migrateFromVersionFour(connection);
        version = 5;
    }
    if (version == 5) {
        migrateFromVersionFive(connection);
        version = 6;
    }
    if (version == 6) {
        migrateFromVersionSix(connection);
        version = 7;
    }
    if (version == 7) {
        migrateFromVersionSeven(connection);
    }
}

void MeetingDatabase::migrateFromVersionThree(SQLiteConnection& connection) {
    storage::transaction(connection, [&] {
        connection.execute("ALTER TABLE meetings ADD COLUMN notes_edited_at INTEGER", "adding the notes edit time");
        connection.execute("PRAGMA user_version = 4", "recording schema version 4");
    });
}

void MeetingDatabase::migrateFromVersionFour(SQLiteConnection& connection) {
    storage::transaction(connection, [&] {
        connection.execute(storage::linksAndPeopleScript, "creating the links and people tables");
        connection.execute("PRAGMA user_version = 5", "recording schema version 5");
    });
}

void MeetingDatabase::migrateFromVersionFive(SQLiteConnection& connection) {
    storage::transaction(connection, [&] {
        connection.execute(storage::todosAndDecisionsScript, "creating the to-dos and decisions tables");
        connection.execute("PRAGMA user_version = 6", "recording schema version 6");
    });
}

void MeetingDatabase::migrateFromVersionSix(SQLiteConnection& connection) {
    storage::transaction(connection, [&] {
        connection.execute(storage::attendeesScript, "creating the attendees table");
        connection.execute("PRAGMA user_version = 7", "recording schema version 7");
    });
}

void MeetingDatabase::migrateFromVersionSeven(SQLiteConnection& connection) {
    storage::transaction(connection, [&] {
        connection.execute(storage::tickedTodosScript, "creating the ticked to-dos tables");
        connection.execute("PRAGMA user_version = 8", "recording schema version 8");
    });
}

} // namespace lumivane
