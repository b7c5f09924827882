#include "storage/HubItemRows.h"
#include "storage/MeetingDatabase.h"
#include "storage/StorageText.h"

namespace lumivane {

using storage::SQLiteConnection;
using storage::SQLiteStatement;
using storage::SQLiteStep;

namespace {

std::optional<Uuid> uuidColumn(const SQLiteStatement& statement, int column) {
    const auto text = statement.textAt(column);
    return text ? Uuid::parse(*text) : std::nullopt;
}

} // namespace

std::vector<DozuLinkRow> MeetingDatabase::allLinks() {
    return withConnection([&](SQLiteConnection& connection) {
        return connection.withStatement(
            "SELECT from_id, to_id, seconds FROM links ORDER BY rowid", "reading every link",
            [&](SQLiteStatement& statement) {
                std::vector<DozuLinkRow> rows;
                while (statement.step() == SQLiteStep::row) {
                    const auto from = uuidColumn(statement, 0);
                    const auto to = uuidColumn(statement, 1);
                    if (!from || !to) continue;
                    DozuLinkRow row{*from, *to, std::nullopt};
                    if (!statement.isNull(2)) row.seconds = statement.int64At(2);
                    rows.push_back(row);
                }
                return rows;
            });
    });
}

std::vector<HubTodoRow> MeetingDatabase::allOpenTodos() {
    return withConnection([&](SQLiteConnection& connection) {
        return connection.withStatement(
            "SELECT meeting_id, source, ordinal, block_index, item_index, text, seconds\n"
            "FROM todos\n"
            "ORDER BY meeting_id, CASE source WHEN 'written' THEN 0 ELSE 1 END, ordinal",
            "reading every open to-do", [&](SQLiteStatement& statement) {
                std::vector<HubTodoRow> rows;
                while (statement.step() == SQLiteStep::row) {
                    if (auto row = storage::decodeTodoRow(statement)) rows.push_back(std::move(*row));
                }
                return rows;
            });
    });
}

std::vector<DozuTickedRow> MeetingDatabase::allTickedTodos() {
    return withConnection([&](SQLiteConnection& connection) {
        return connection.withStatement(
            "SELECT meeting_id, done_at FROM todos_done\n"
            "ORDER BY meeting_id, CASE source WHEN 'written' THEN 0 ELSE 1 END, ordinal",
            "reading every ticked to-do", [&](SQLiteStatement& statement) {
                std::vector<DozuTickedRow> rows;
                while (statement.step() == SQLiteStep::row) {
                    const auto id = uuidColumn(statement, 0);
                    if (!id) continue;
                    DozuTickedRow row{*id, std::nullopt};
                    if (!statement.isNull(1)) row.doneAt = storage::instantFromMilliseconds(statement.int64At(1));
                    rows.push_back(row);
                }
                return rows;
            });
    });
}

std::vector<HubDecisionRow> MeetingDatabase::allDecisions() {
    return withConnection([&](SQLiteConnection& connection) {
        return connection.withStatement(
            "SELECT meeting_id, ordinal, text, seconds FROM decisions ORDER BY meeting_id, ordinal",
            "reading every decision", [&](SQLiteStatement& statement) {
                std::vector<HubDecisionRow> rows;
                while (statement.step() == SQLiteStep::row) {
                    const auto id = uuidColumn(statement, 0);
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

std::unordered_set<Uuid> MeetingDatabase::allMeetingIDs() {
    return withConnection([&](SQLiteConnection& connection) {
        return connection.withStatement(
            "SELECT id FROM meetings", "reading every meeting id", [&](SQLiteStatement& statement) {
                std::unordered_set<Uuid> ids;
                while (statement.step() == SQLiteStep::row) {
                    if (const auto id = uuidColumn(statement, 0)) ids.insert(*id);
                }
                return ids;
            });
    });
}

} // namespace lumivane
