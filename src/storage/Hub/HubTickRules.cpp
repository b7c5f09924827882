#include "storage/Hub/HubTickRules.h"

#include "core/Hub/HubNoteItems.h"
#include "core/Hub/NoteTodoTick.h"
#include "core/Notes/LiveNoteLines.h"
#include "core/Notes/MarkdownNoteParser.h"
#include "core/base/Text.h"
#include "storage/Hub/HubContent.h"

#include <algorithm>

namespace lumivane {

std::optional<std::string> HubTickRules::tickingWrittenNote(std::string_view note, const HubTodoReference& todo, bool checked) {
    const auto before = MarkdownNoteParser::checklistItems(HubNoteItems::readableWrittenNote(note));
    const auto target = trimmedWhitespaceAndNewlines(todo.text);
    std::vector<const ChecklistItem*> candidates;
    for (const auto& item : before) {
        if (item.checked != checked && trimmedWhitespaceAndNewlines(item.text) == target) candidates.push_back(&item);
    }
    if (candidates.empty()) return std::nullopt;
    const ChecklistItem* chosen = nullptr;
    for (const auto* candidate : candidates) {
        if (candidate->blockIndex == todo.blockIndex && candidate->itemIndex == todo.itemIndex) {
            chosen = candidate;
            break;
        }
    }
    if (chosen == nullptr) {
        const auto last = static_cast<std::int64_t>(candidates.size()) - 1;
        chosen = candidates[static_cast<std::size_t>(std::clamp<std::int64_t>(todo.occurrence, 0, last))];
    }
    auto toggled = MarkdownNoteParser::togglingChecklistItem(note, chosen->blockIndex, chosen->itemIndex);
    if (!toggled) return std::nullopt;
    // Only the chosen item may change; anything else means the positions no longer agree.
    auto expected = before;
    for (auto& item : expected) {
        if (item.blockIndex == chosen->blockIndex && item.itemIndex == chosen->itemIndex) item.checked = checked;
    }
    if (MarkdownNoteParser::checklistItems(HubNoteItems::readableWrittenNote(*toggled)) != expected) return std::nullopt;
    return toggled;
}

std::optional<std::string> HubTickRules::tickingOwnNote(std::string_view stored, const HubTodoReference& todo, bool checked) {
    LiveNoteLines lines(stored);
    const auto line = NoteTodoTick::line(todo.text, !checked, static_cast<int>(std::max<std::int64_t>(0, todo.occurrence)), lines.text());
    if (!line) return std::nullopt;
    const auto toggled = NoteTodoTick::toggling(*line, todo.text, lines.text());
    if (!toggled || toggled->checked != checked) return std::nullopt;
    lines.update(toggled->text, std::nullopt);
    return lines.stored();
}

const std::string& HubTickWords::changedTitle() {
    static const std::string text = storageText("This to-do changed");
    return text;
}
const std::string& HubTickWords::changedLead() {
    static const std::string text = storageText("This to-do changed.");
    return text;
}
const std::string& HubTickWords::changedMessage() {
    static const std::string text = storageText("Open the note.");
    return text;
}
const std::string& HubTickWords::changedSentence() {
    static const std::string text = changedLead() + " " + changedMessage();
    return text;
}

} // namespace lumivane
