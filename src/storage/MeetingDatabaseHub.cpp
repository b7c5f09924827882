#include "core/text/UnicodeText.h"
#include "storage/HubItemRows.h"
#include "storage/MeetingDatabase.h"
#include "storage/StorageText.h"

#include <map>

namespace lumivane {

using storage::SQLiteConnection;
using storage::SQLiteStatement;
using storage::SQLiteStep;

namespace storage {

std::vector<TodoItemValues> todoItemValues(const std::vector<HubTodoItem>& items) {
    std::vector<TodoItemValues> values;
    values.reserve(items.size());
    for (const HubTodoItem& item : items) {
        values.push_back({item.blockIndex, item.itemIndex, item.text,
                          item.seconds ? std::optional<std::int64_t>(*item.seconds) : std::nullopt});
    }
    return values;
}

std::optional<HubTodoRow> decodeTodoRow(const SQLiteStatement& statement) {
    const auto idText = statement.textAt(0);
    const auto id = idText ? Uuid::parse(*idText) : std::nullopt;
    if (!id) return std::nullopt;
    const auto sourceText = statement.textAt(1);
    const auto source = sourceText ? fromRaw<HubItemSource>(*sourceText) : std::nullopt;
    if (!source) return std::nullopt;
    auto text = statement.textAt(5);
    if (!text) return std::nullopt;
    HubTodoRow row;
    row.meetingID = *id;
    row.source = *source;
    row.ordinal = statement.int64At(2);
    row.blockIndex = statement.int64At(3);
    row.itemIndex = statement.int64At(4);
    row.text = std::move(*text);
    if (!statement.isNull(6)) row.seconds = statement.int64At(6);
    return row;
}

namespace {

void expectNoRow(SQLiteStatement& statement, const char* sentence) {
    if (statement.step() != SQLiteStep::done) throw LumivaneStorageError::corruptData(sentence);
}

void deleteForSource(const char* sql, const char* context, const char* sentence, const Uuid& meetingID,
                     HubItemSource source, SQLiteConnection& connection) {
    connection.withStatement(sql, context, [&](SQLiteStatement& statement) {
        statement.bind(meetingID.lowercased(), 1);
        statement.bind(rawValue(source), 2);
        expectNoRow(statement, sentence);
    });
}

// "<count of earlier equal texts>|<trimmed text>": a ticked to-do's identity across re-indexings.
class OccurrenceKeys {
public:
    std::string next(const std::string& text) {
        std::string trimmed = text::trimmed(text);
        const int occurrence = seen_[trimmed]++;
        return std::to_string(occurrence) + "|" + trimmed;
    }

private:
    std::map<std::string, int> seen_;
};

} // namespace

void replaceTodoRows(const std::vector<TodoItemValues>& items, HubItemSource source, const Uuid& meetingID,
                     SQLiteConnection& connection) {
    deleteForSource("DELETE FROM todos WHERE meeting_id = ? AND source = ?", "clearing the previous to-dos",
                    "To-do deletion unexpectedly returned a row.", meetingID, source, connection);
    if (items.empty()) return;
    connection.withStatement(
        "INSERT INTO todos (meeting_id, source, ordinal, block_index, item_index, text, seconds)\n"
        "VALUES (?, ?, ?, ?, ?, ?, ?)",
        "saving to-dos", [&](SQLiteStatement& statement) {
            for (std::size_t i = 0; i < items.size(); ++i) {
                if (i > 0) {
                    statement.reset();
                    statement.clearBindings();
                }
                const TodoItemValues& item = items[i];
                statement.bind(meetingID.lowercased(), 1);
                statement.bind(rawValue(source), 2);
                statement.bind(static_cast<std::int64_t>(i), 3);
                statement.bind(item.blockIndex, 4);
                statement.bind(item.itemIndex, 5);
                statement.bind(item.text, 6);
                statement.bindOptional(storableSeconds(item.seconds), 7);
                expectNoRow(statement, "To-do insertion unexpectedly returned a row.");
            }
        });
}

void replaceDoneTodoRows(const std::vector<TodoItemValues>& items, HubItemSource source, const Uuid& meetingID,
                         Instant now, SQLiteConnection& connection) {
    // What was ticked before, by occurrence key; a remembered key without a time stays without one.
    std::map<std::string, std::optional<std::int64_t>> previous;
    connection.withStatement(
        "SELECT text, done_at FROM todos_done WHERE meeting_id = ? AND source = ? ORDER BY ordinal",
        "reading the ticked to-dos", [&](SQLiteStatement& statement) {
            statement.bind(meetingID.lowercased(), 1);
            statement.bind(rawValue(source), 2);
            OccurrenceKeys keys;
            while (statement.step() == SQLiteStep::row) {
                const auto text = statement.textAt(0);
                if (!text) continue;
                std::optional<std::int64_t> doneAt;
                if (!statement.isNull(1)) doneAt = statement.int64At(1);
                previous.emplace(keys.next(*text), doneAt);
            }
        });
    const bool indexedBefore = connection.withStatement(
        "SELECT 1 FROM todo_sources_seen WHERE meeting_id = ? AND source = ?",
        "reading whether the to-dos were indexed", [&](SQLiteStatement& statement) {
            statement.bind(meetingID.lowercased(), 1);
            statement.bind(rawValue(source), 2);
            return statement.step() == SQLiteStep::row;
        });
    deleteForSource("DELETE FROM todos_done WHERE meeting_id = ? AND source = ?",
                    "clearing the previous ticked to-dos", "Ticked to-do deletion unexpectedly returned a row.",
                    meetingID, source, connection);
    const std::int64_t nowMilliseconds = flooredMilliseconds(now);
    if (!items.empty()) {
        connection.withStatement(
            "INSERT INTO todos_done (meeting_id, source, ordinal, block_index, item_index, text, seconds, "
            "done_at)\nVALUES (?, ?, ?, ?, ?, ?, ?, ?)",
            "saving ticked to-dos", [&](SQLiteStatement& statement) {
                OccurrenceKeys keys;
                for (std::size_t i = 0; i < items.size(); ++i) {
                    if (i > 0) {
                        statement.reset();
                        statement.clearBindings();
                    }
                    const TodoItemValues& item = items[i];
                    std::optional<std::int64_t> doneAt;
                    if (const auto found = previous.find(keys.next(item.text)); found != previous.end()) {
                        doneAt = found->second;
                    } else if (indexedBefore) {
                        doneAt = nowMilliseconds;
                    }
                    if (doneAt && *doneAt < 0) doneAt.reset();
                    statement.bind(meetingID.lowercased(), 1);
                    statement.bind(rawValue(source), 2);
                    statement.bind(static_cast<std::int64_t>(i), 3);
                    statement.bind(item.blockIndex, 4);
                    statement.bind(item.itemIndex, 5);
                    statement.bind(item.text, 6);
                    statement.bindOptional(storableSeconds(item.seconds), 7);
                    statement.bindOptional(doneAt, 8);
                    expectNoRow(statement, "Ticked to-do insertion unexpectedly returned a row.");
                }
            });
    }
    connection.withStatement("INSERT OR IGNORE INTO todo_sources_seen (meeting_id, source) VALUES (?, ?)",
                             "marking the to-dos as indexed", [&](SQLiteStatement& statement) {
                                 statement.bind(meetingID.lowercased(), 1);
                                 statement.bind(rawValue(source), 2);
                                 expectNoRow(statement, "Marking the to-dos unexpectedly returned a row.");
                             });
}

void replaceDecisionRows(const std::vector<DecisionItemValues>& items, const Uuid& meetingID,
                         SQLiteConnection& connection) {
    connection.withStatement("DELETE FROM decisions WHERE meeting_id = ?", "clearing the previous decisions",
                             [&](SQLiteStatement& statement) {
                                 statement.bind(meetingID.lowercased(), 1);
                                 expectNoRow(statement, "Decision deletion unexpectedly returned a row.");
                             });
    if (items.empty()) return;
    connection.withStatement(
        "INSERT INTO decisions (meeting_id, ordinal, text, seconds) VALUES (?, ?, ?, ?)", "saving decisions",
        [&](SQLiteStatement& statement) {
            for (std::size_t i = 0; i < items.size(); ++i) {
                if (i > 0) {
                    statement.reset();
                    statement.clearBindings();
                }
                statement.bind(meetingID.lowercased(), 1);
                statement.bind(static_cast<std::int64_t>(i), 2);
                statement.bind(items[i].text, 3);
                statement.bindOptional(storableSeconds(items[i].seconds), 4);
                expectNoRow(statement, "Decision insertion unexpectedly returned a row.");
            }
        });
}

} // namespace storage

namespace {

void bindIDs(SQLiteStatement& statement, const std::vector<Uuid>& meetingIDs) {
    for (std::size_t i = 0; i < meetingIDs.size(); ++i) {
        statement.bind(meetingIDs[i].lowercased(), static_cast<int>(i + 1));
    }
}

} // namespace

std::int64_t MeetingDatabase::openTodoCount(const std::vector<Uuid>& meetingIDs) {
    if (meetingIDs.empty()) return 0;
    return withConnection([&](SQLiteConnection& connection) {
        return connection.withStatement(
            "SELECT COUNT(*) FROM todos WHERE meeting_id IN (" + storage::placeholders(meetingIDs.size()) + ")",
            "counting the open to-dos", [&](SQLiteStatement& statement) -> std::int64_t {
                bindIDs(statement, meetingIDs);
                return statement.step() == SQLiteStep::row ? statement.int64At(0) : 0;
            });
    });
}

std::vector<HubTodoRow> MeetingDatabase::openTodos(const std::vector<Uuid>& meetingIDs,
                                                   std::optional<std::int64_t> limit, std::int64_t offset) {
    if (meetingIDs.empty()) return {};
    std::string sql = "SELECT t.meeting_id, t.source, t.ordinal, t.block_index, t.item_index, t.text, t.seconds\n"
                      "FROM todos t JOIN meetings m ON m.id = t.meeting_id\n"
                      "WHERE t.meeting_id IN (" +
                      storage::placeholders(meetingIDs.size()) +
                      ")\n"
                      "ORDER BY m.started_at DESC, m.id, CASE t.source WHEN 'written' THEN 0 ELSE 1 END, t.ordinal\n";
    if (limit) sql += "LIMIT ? OFFSET ?";
    return withConnection([&](SQLiteConnection& connection) {
        return connection.withStatement(sql, "reading the open to-dos", [&](SQLiteStatement& statement) {
            bindIDs(statement, meetingIDs);
            if (limit) {
                const int n = static_cast<int>(meetingIDs.size());
                statement.bind(std::max<std::int64_t>(*limit, 0), n + 1);
                statement.bind(std::max<std::int64_t>(offset, 0), n + 2);
            }
            std::vector<HubTodoRow> rows;
            while (statement.step() == SQLiteStep::row) {
                if (auto row = storage::decodeTodoRow(statement)) rows.push_back(std::move(*row));
            }
            return rows;
        });
    });
}

std::vector<HubDecisionRow> MeetingDatabase::latestDecisions(const std::vector<Uuid>& meetingIDs,
                                                             std::int64_t limit) {
    if (meetingIDs.empty() || limit <= 0) return {};
    const std::string sql = "SELECT d.meeting_id, d.ordinal, d.text, d.seconds\n"
                            "FROM decisions d JOIN meetings m ON m.id = d.meeting_id\n"
                            "WHERE d.meeting_id IN (" +
                            storage::placeholders(meetingIDs.size()) +
                            ")\n"
                            "ORDER BY m.started_at DESC, m.id, d.ordinal\n"
                            "LIMIT ?";
    return withConnection([&](SQLiteConnection& connection) {
        return connection.withStatement(sql, "reading the latest decisions", [&](SQLiteStatement& statement) {
            bindIDs(statement, meetingIDs);
            statement.bind(limit, static_cast<int>(meetingIDs.size()) + 1);
            std::vector<HubDecisionRow> rows;
            while (statement.step() == SQLiteStep::row) {
                const auto idText = statement.textAt(0);
                const auto id = idText ? Uuid::parse(*idText) : std::nullopt;
                auto text = statement.textAt(2);
                if (!id || !text) continue;
                HubDecisionRow row{*id, statement.int64At(1), std::move(*text), std::nullopt};
                if (!statement.isNull(3)) row.seconds = statement.int64At(3);
                rows.push_back(std::move(row));
            }
            return rows;
        });
    });
}

std::vector<HubDoneTodoRow> MeetingDatabase::doneTodos(const std::vector<Uuid>& meetingIDs) {
    if (meetingIDs.empty()) return {};
    const std::string sql =
        "SELECT t.meeting_id, t.source, t.ordinal, t.block_index, t.item_index, t.text, t.seconds, t.done_at\n"
        "FROM todos_done t JOIN meetings m ON m.id = t.meeting_id\n"
        "WHERE t.meeting_id IN (" +
        storage::placeholders(meetingIDs.size()) +
        ")\n"
        "ORDER BY m.started_at DESC, m.id, CASE t.source WHEN 'written' THEN 0 ELSE 1 END, t.ordinal";
    return withConnection([&](SQLiteConnection& connection) {
        return connection.withStatement(sql, "reading the ticked to-dos", [&](SQLiteStatement& statement) {
            bindIDs(statement, meetingIDs);
            std::vector<HubDoneTodoRow> rows;
            while (statement.step() == SQLiteStep::row) {
                auto row = storage::decodeTodoRow(statement);
                if (!row) continue;
                HubDoneTodoRow done{std::move(*row), std::nullopt};
                if (!statement.isNull(7)) done.doneAt = storage::instantFromMilliseconds(statement.int64At(7));
                rows.push_back(std::move(done));
            }
            return rows;
        });
    });
}

std::int64_t MeetingDatabase::doneTodoCount(Instant from, Instant to) {
    return withConnection([&](SQLiteConnection& connection) {
        return connection.withStatement(
            "SELECT COUNT(*) FROM todos_done WHERE done_at >= ? AND done_at < ?",
            "counting the to-dos closed in a span", [&](SQLiteStatement& statement) -> std::int64_t {
                statement.bind(storage::flooredMilliseconds(from), 1);
                statement.bind(storage::flooredMilliseconds(to), 2);
                return statement.step() == SQLiteStep::row ? statement.int64At(0) : 0;
            });
    });
}

void MeetingDatabase::replaceTodos(const std::vector<HubTodoItem>& items, HubItemSource source,
                                   const Uuid& meetingID) {
    replaceTodos(storage::todoItemValues(items), source, meetingID);
}

void MeetingDatabase::replaceDoneTodos(const std::vector<HubTodoItem>& items, HubItemSource source,
                                       const Uuid& meetingID, Instant now) {
    replaceDoneTodos(storage::todoItemValues(items), source, meetingID, now);
}

void MeetingDatabase::replaceTodos(const std::vector<storage::TodoItemValues>& items, HubItemSource source,
                                   const Uuid& meetingID) {
    executor_.sync([&] {
        if (!items.empty()) refuseProtectedWords(meetingID);
        SQLiteConnection& connection = requireConnection();
        storage::transaction(connection, [&] {
            requireMeeting(meetingID, connection);
            if (!items.empty()) requireWordsAccepted(meetingID);
            storage::replaceTodoRows(items, source, meetingID, connection);
        });
        notifyHubItemsChanged();
    });
}

void MeetingDatabase::replaceDoneTodos(const std::vector<storage::TodoItemValues>& items, HubItemSource source,
                                       const Uuid& meetingID, Instant now) {
    executor_.sync([&] {
        // Ticked to-dos are a meeting's words as much as open ones.
        if (!items.empty()) refuseProtectedWords(meetingID);
        SQLiteConnection& connection = requireConnection();
        storage::transaction(connection, [&] {
            requireMeeting(meetingID, connection);
            if (!items.empty()) requireWordsAccepted(meetingID);
            storage::replaceDoneTodoRows(items, source, meetingID, now, connection);
        });
        notifyHubItemsChanged();
    });
}

} // namespace lumivane
