#pragma once

#include "storage/HubItemRows.h"

#include <string>
#include <vector>

namespace lumivane::storage {

// The hub items a written note holds: its open and ticked checklist items and its decisions.
struct WrittenNoteItems {
    std::vector<TodoItemValues> openTodos;
    std::vector<TodoItemValues> doneTodos;
    std::vector<DecisionItemValues> decisions;
};

WrittenNoteItems readWrittenNoteItems(const std::string& markdown);

} // namespace lumivane::storage
