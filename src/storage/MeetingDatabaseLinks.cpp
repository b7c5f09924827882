#include "storage/MeetingDatabase.h"
#include "storage/StorageText.h"

#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

namespace lumivane {

using storage::SQLiteConnection;
using storage::SQLiteStatement;
using storage::SQLiteStep;

namespace {

std::optional<Uuid> uuidColumn(const SQLiteStatement& statement, int column) {
    const auto text = statement.textAt(column);
    return text ? Uuid::parse(*text) : std::nullopt;
}

// Names are equal when they are canonically equivalent, not only when their bytes are.
std::string canonicalForm(const std::string& text) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status)) return text;
    const icu::UnicodeString normalized = nfc->normalize(icu::UnicodeString::fromUTF8(text), status);
    if (U_FAILURE(status)) return text;
    std::string out;
    normalized.toUTF8String(out);
    return out;
}

} // namespace

void MeetingDatabase::replacePeople(const std::vector<std::string>& names, const std::string& source,
                                    const Uuid& meetingID, SQLiteConnection& connection) {
    connection.withStatement("DELETE FROM meeting_people WHERE meeting_id = ? AND source = ?",
                             "clearing the previous people", [&](SQLiteStatement& statement) {
                                 statement.bind(meetingID.lowercased(), 1);
                                 statement.bind(source, 2);
                                 if (statement.step() != SQLiteStep::done) {
                                     throw LumivaneStorageError::corruptData(
                                         "People deletion unexpectedly returned a row.");
                                 }
                             });
    if (names.empty()) return;
    connection.withStatement("INSERT OR IGNORE INTO meeting_people (meeting_id, name, source) VALUES (?, ?, ?)",
                             "saving people", [&](SQLiteStatement& statement) {
                                 for (std::size_t i = 0; i < names.size(); ++i) {
                                     if (i > 0) {
                                         statement.reset();
                                         statement.clearBindings();
                                     }
                                     statement.bind(meetingID.lowercased(), 1);
                                     statement.bind(names[i], 2);
                                     statement.bind(source, 3);
                                     if (statement.step() != SQLiteStep::done) {
                                         throw LumivaneStorageError::corruptData(
                                             "People insertion unexpectedly returned a row.");
                                     }
                                 }
                             });
}

void MeetingDatabase::replaceLinks(const std::vector<MeetingLinkRecord>& links, const Uuid& meetingID) {
    executor_.sync([&] {
        if (!links.empty()) refuseProtectedWords(meetingID);
        SQLiteConnection& connection = requireConnection();
        storage::transaction(connection, [&] {
            requireMeeting(meetingID, connection);
            if (!links.empty()) requireWordsAccepted(meetingID);
            connection.withStatement("DELETE FROM links WHERE from_id = ?", "clearing the previous links",
                                     [&](SQLiteStatement& statement) {
                                         statement.bind(meetingID.lowercased(), 1);
                                         if (statement.step() != SQLiteStep::done) {
                                             throw LumivaneStorageError::corruptData(
                                                 "Link deletion unexpectedly returned a row.");
                                         }
                                     });
            if (links.empty()) return;
            connection.withStatement(
                "INSERT INTO links (from_id, to_id, seconds) VALUES (?, ?, ?)", "saving links",
                [&](SQLiteStatement& statement) {
                    for (std::size_t i = 0; i < links.size(); ++i) {
                        if (i > 0) {
                            statement.reset();
                            statement.clearBindings();
                        }
                        statement.bind(meetingID.lowercased(), 1);
                        statement.bind(links[i].targetID.lowercased(), 2);
                        statement.bindOptional(storage::storableSeconds(links[i].seconds), 3);
                        if (statement.step() != SQLiteStep::done) {
                            throw LumivaneStorageError::corruptData("Link insertion unexpectedly returned a row.");
                        }
                    }
                });
        });
    });
}

std::vector<MeetingLinkRecord> MeetingDatabase::links(const Uuid& meetingID) {
    return withConnection([&](SQLiteConnection& connection) {
        return connection.withStatement(
            "SELECT to_id, seconds FROM links WHERE from_id = ? ORDER BY rowid", "reading a note's links",
            [&](SQLiteStatement& statement) {
                statement.bind(meetingID.lowercased(), 1);
                std::vector<MeetingLinkRecord> records;
                while (statement.step() == SQLiteStep::row) {
                    const auto target = uuidColumn(statement, 0);
                    if (!target) continue;
                    MeetingLinkRecord record{*target, std::nullopt};
                    if (!statement.isNull(1)) record.seconds = statement.int64At(1);
                    records.push_back(record);
                }
                return records;
            });
    });
}

std::vector<Uuid> MeetingDatabase::mentions(const Uuid& meetingID) {
    return withConnection([&](SQLiteConnection& connection) {
        return connection.withStatement(
            "SELECT m.id\n"
            "FROM meetings m\n"
            "WHERE m.id IN (SELECT from_id FROM links WHERE to_id = ?1)\n"
            "  AND m.id <> ?1\n"
            "ORDER BY COALESCE(m.notes_edited_at, m.started_at) DESC, m.id",
            "reading what mentions a meeting", [&](SQLiteStatement& statement) {
                statement.bind(meetingID.lowercased(), 1);
                std::vector<Uuid> ids;
                while (statement.step() == SQLiteStep::row) {
                    if (const auto id = uuidColumn(statement, 0)) ids.push_back(*id);
                }
                return ids;
            });
    });
}

std::unordered_map<Uuid, std::vector<std::string>> MeetingDatabase::allPeople() {
    return withConnection([&](SQLiteConnection& connection) {
        return connection.withStatement(
            "SELECT meeting_id, name FROM meeting_people ORDER BY name", "reading the people on meetings",
            [&](SQLiteStatement& statement) {
                std::unordered_map<Uuid, std::vector<std::string>> people;
                std::unordered_map<Uuid, std::unordered_set<std::string>> canonicalNames;
                while (statement.step() == SQLiteStep::row) {
                    const auto id = uuidColumn(statement, 0);
                    auto name = statement.textAt(1);
                    if (!id || !name) continue;
                    if (!canonicalNames[*id].insert(canonicalForm(*name)).second) continue;
                    people[*id].push_back(std::move(*name));
                }
                return people;
            });
    });
}

} // namespace lumivane
