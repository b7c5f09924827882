#include "core/Hub/HubNoteItems.h"

#include "core/NoteAnchors.h"
#include "core/Notes/MarkdownNoteParser.h"
#include "core/Notes/NotesComposer.h"
#include "core/base/Text.h"
#include "core/text/UnicodeText.h"

namespace lumivane::HubNoteItems {

namespace {

std::optional<int> firstAnchorSeconds(std::string_view text)
{
    const auto seconds = NoteAnchors::anchors(text);
    if (seconds.empty()) {
        return std::nullopt;
    }
    return static_cast<int>(seconds.front());
}

std::vector<HubTodoItem> todos(std::string_view text, bool checked, std::optional<size_t> limit)
{
    std::vector<HubTodoItem> items;
    for (const auto& item : MarkdownNoteParser::checklistItems(text)) {
        if (limit && items.size() >= *limit) {
            break;
        }
        if (item.checked != checked || text::trimmedHorizontal(item.text).empty()) {
            continue;
        }
        items.push_back({item.blockIndex, item.itemIndex, item.text, firstAnchorSeconds(item.text)});
    }
    return items;
}

} // namespace

std::string readableWrittenNote(std::string_view note)
{
    std::string text = trimmedWhitespaceAndNewlines(note);
    static constexpr std::string_view marker = "<summary>Full transcript (verbatim)</summary>";
    const auto summary = text.find(marker);
    if (summary != std::string::npos) {
        const auto details = text.rfind("<details>", summary);
        text = trimmedWhitespaceAndNewlines(std::string_view(text).substr(0, details == std::string::npos ? summary : details));
    }
    return NotesComposer::strippingPreamble(text);
}

std::vector<HubTodoItem> openTodosInWrittenNote(std::string_view note)
{
    return todos(readableWrittenNote(note), false, todoLimit);
}
std::vector<HubTodoItem> doneTodosInWrittenNote(std::string_view note)
{
    return todos(readableWrittenNote(note), true, todoLimit);
}
size_t doneTodoCountInWrittenNote(std::string_view note)
{
    return todos(readableWrittenNote(note), true, std::nullopt).size();
}

std::vector<HubDecisionItem> decisionsInWrittenNote(std::string_view note)
{
    std::vector<HubDecisionItem> decisions;
    for (const auto& bullet : MarkdownNoteParser::bulletsUnderHeading("Decisions", readableWrittenNote(note))) {
        if (decisions.size() >= decisionLimit) {
            break;
        }
        if (NoteAnchors::strippingAnchors(bullet).empty()) {
            continue;
        }
        decisions.push_back({bullet, firstAnchorSeconds(bullet)});
    }
    return decisions;
}

std::vector<HubTodoItem> openTodosInOwnNote(std::string_view note) { return todos(note, false, todoLimit); }
std::vector<HubTodoItem> doneTodosInOwnNote(std::string_view note) { return todos(note, true, todoLimit); }
size_t doneTodoCountInOwnNote(std::string_view note) { return todos(note, true, std::nullopt).size(); }

std::string displayText(std::string_view itemText)
{
    return trimmedWhitespaceAndNewlines(NoteAnchors::strippingAnchors(itemText));
}

} // namespace lumivane::HubNoteItems
