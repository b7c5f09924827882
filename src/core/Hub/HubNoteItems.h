#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumivane {

struct HubTodoItem {
    int blockIndex = 0; // the list block, as the Markdown note parser numbers checklist blocks
    int itemIndex = 0;  // among the checklist items of that block
    std::string text;   // as written, anchors included
    std::optional<int> seconds; // the first timestamp anchor, whole seconds
    bool operator==(const HubTodoItem&) const = default;
};

struct HubDecisionItem {
    std::string text;
    std::optional<int> seconds;
    bool operator==(const HubDecisionItem&) const = default;
};

// To-dos and decisions read out of note text, for the library index and the hub pages.
namespace HubNoteItems {

inline constexpr size_t todoLimit = 200;
inline constexpr size_t decisionLimit = 50;

// The written note without its folded verbatim transcript and its leading provenance line.
std::string readableWrittenNote(std::string_view note);
std::vector<HubTodoItem> openTodosInWrittenNote(std::string_view note);
std::vector<HubTodoItem> doneTodosInWrittenNote(std::string_view note);
size_t doneTodoCountInWrittenNote(std::string_view note);
std::vector<HubDecisionItem> decisionsInWrittenNote(std::string_view note);
// Own notes: the visible text of the typed note, without time prefixes.
std::vector<HubTodoItem> openTodosInOwnNote(std::string_view note);
std::vector<HubTodoItem> doneTodosInOwnNote(std::string_view note);
size_t doneTodoCountInOwnNote(std::string_view note);
// An item's text without its anchors, trimmed.
std::string displayText(std::string_view itemText);

} // namespace HubNoteItems
} // namespace lumivane
