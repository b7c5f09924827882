#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace lumivane {

// What ticking a to-do of an open note did.
struct NoteTodoToggleResult {
    enum class Case { toggled, changed };
    Case kind = Case::changed;
    bool checked = false; // toggled: the state after the tick

    static NoteTodoToggleResult toggled(bool checked) { return {Case::toggled, checked}; }
    static NoteTodoToggleResult changed() { return {Case::changed, false}; }
    bool operator==(const NoteTodoToggleResult&) const = default;
};

// Finds one to-do line of a typed note again and ticks or unticks it by a one-character change, so
// line count, line lengths and recording times stay as they were.
namespace NoteTodoTick {

struct Toggled {
    std::string text;
    bool checked = false;
    bool operator==(const Toggled&) const = default;
};

// The index of the `occurrence`-th to-do line (clamped into range) in state `isChecked` whose text
// is `text`; code blocks are skipped.
std::optional<int> line(std::string_view text, bool isChecked, int occurrence, std::string_view note);
// The note with the to-do on `lineIndex` ticked or unticked, when that line is still a to-do with
// the expected text.
std::optional<Toggled> toggling(int lineIndex, std::string_view expectedText, std::string_view note);
std::optional<Toggled> toggling(std::string_view text, bool isChecked, int occurrence, std::string_view note);

} // namespace NoteTodoTick
} // namespace lumivane
