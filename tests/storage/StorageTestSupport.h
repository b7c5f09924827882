#pragma once

#include "storage/LumivaneStorageError.h"
#include "storage/MeetingDatabase.h"
#include "storage/SQLiteConnection.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>

namespace lumivane::testing {

// The error a call throws, for checking its case and payload.
template <typename F>
LumivaneStorageError storageErrorOf(F&& f) {
    try {
        f();
    } catch (const LumivaneStorageError& error) {
        return error;
    }
    ADD_FAILURE() << "no LumivaneStorageError was thrown";
    return LumivaneStorageError::databaseClosed();
}

// A fresh index in a private environment, with a second plain connection to the same file for
// arranging and inspecting rows the way another process would.
class IndexTest : public ::testing::Test {
protected:
    void SetUp() override {
        path = env.libraryRoot() / "lumivane.sqlite3";
        database = std::make_unique<MeetingDatabase>(path);
        side = std::make_unique<storage::SQLiteConnection>(path, false);
        side->execute("PRAGMA foreign_keys = ON", "enabling foreign keys");
    }

    std::int64_t count(const std::string& sqlFrom) {
        return side->scalarInt("SELECT COUNT(*) FROM " + sqlFrom, "counting");
    }

    // A meeting row written behind the database's back (no record seen by the database).
    Uuid insertMeetingRow(std::int64_t startedAtMs, std::optional<Uuid> id = std::nullopt,
                          std::optional<std::int64_t> notesEditedAtMs = std::nullopt) {
        const Uuid meetingID = id.value_or(Uuid::random());
        side->withStatement("INSERT INTO meetings (id, title, started_at, status, notes_edited_at) "
                            "VALUES (?, 'Row', ?, 'ready', ?)",
                            "seeding a meeting", [&](storage::SQLiteStatement& statement) {
                                statement.bind(meetingID.lowercased(), 1);
                                statement.bind(startedAtMs, 2);
                                statement.bindOptional(notesEditedAtMs, 3);
                                statement.step();
                            });
        return meetingID;
    }

    // A meeting record with the eight fields the index keeps.
    static MeetingMetadata meeting(double startedAt, std::string title = "Meeting") {
        return MeetingMetadata(Uuid::random(), std::move(title), Instant::fromSecondsSince1970(startedAt),
                               std::nullopt, MeetingStatus::ready, "general", MeetingCaptureMode::conversation);
    }

    // A meeting stored through the database, so its words are accepted.
    Uuid storedMeeting(double startedAt = 1000) {
        const MeetingMetadata record = meeting(startedAt);
        database->upsertMeeting(record);
        return record.id;
    }

    std::set<std::string> schemaNames(const std::string& type) {
        std::set<std::string> names;
        side->withStatement("SELECT name FROM sqlite_master WHERE type = ? AND name NOT LIKE 'sqlite_%'",
                            "listing the schema", [&](storage::SQLiteStatement& statement) {
                                statement.bind(type, 1);
                                while (statement.step() == storage::SQLiteStep::row) names.insert(*statement.textAt(0));
                            });
        return names;
    }

    TestEnvironment env;
    std::filesystem::path path;
    std::unique_ptr<MeetingDatabase> database;
    std::unique_ptr<storage::SQLiteConnection> side;
};

} // namespace lumivane::testing
