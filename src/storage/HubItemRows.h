#pragma once

#include "core/Hub/HubNoteItems.h"
#include "core/base/Instant.h"
#include "core/base/Uuid.h"
#include "storage/HubItemSource.h"
#include "storage/HubTodoRow.h"
#include "storage/SQLiteConnection.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace lumivane::storage {

// The values of a to-do or decision as they enter the index, whichever note reader produced them.
struct TodoItemValues {
    std::int64_t blockIndex = 0;
    std::int64_t itemIndex = 0;
    std::string text;
    std::optional<std::int64_t> seconds;
};

struct DecisionItemValues {
    std::string text;
    std::optional<std::int64_t> seconds;
};

// The stored values of to-dos a note reader found.
std::vector<TodoItemValues> todoItemValues(const std::vector<HubTodoItem>& items);

// The inner replacements of a meeting's hub items. They run inside the caller's transaction.
void replaceTodoRows(const std::vector<TodoItemValues>& items, HubItemSource source, const Uuid& meetingID,
                     SQLiteConnection& connection);
// Keeps each ticked to-do's first-seen time across re-indexings (matched by trimmed text and its
// occurrence among equal texts); new ticks get `now` once the pair has been indexed before.
void replaceDoneTodoRows(const std::vector<TodoItemValues>& items, HubItemSource source, const Uuid& meetingID,
                         Instant now, SQLiteConnection& connection);
void replaceDecisionRows(const std::vector<DecisionItemValues>& items, const Uuid& meetingID,
                         SQLiteConnection& connection);

// Columns meeting_id, source, ordinal, block_index, item_index, text, seconds of an open or ticked
// to-do; absent for a row that cannot be read (bad id, unknown source, no text).
std::optional<HubTodoRow> decodeTodoRow(const SQLiteStatement& statement);

} // namespace lumivane::storage
