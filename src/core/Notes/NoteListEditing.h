#pragma once

#include "core/Notes/NoteMarkdownSyntax.h"

#include <optional>
#include <string>
#include <string_view>

namespace lumivane {

// One undoable change of note text: replace `range`, then select `selection` (new-text positions).
struct NoteTextEdit {
    NoteTextRange range;
    std::u16string replacement;
    NoteTextRange selection;
    bool operator==(const NoteTextEdit&) const = default;
};

// List editing of typed notes as pure edits over UTF-16 text.
namespace NoteListEditing {

enum class LineMark { bullet, todo, heading };

struct LineAt {
    int index = 0;
    NoteTextRange range;
    NoteLineSyntax syntax;
};
struct TodoToggle {
    NoteTextEdit edit;
    bool checked = false;
};

std::optional<LineAt> line(std::u16string_view text, int32_t position);
// Return continues a list item, or ends the list on an empty item; none inserts a plain line break.
std::optional<NoteTextEdit> returnEdit(std::u16string_view text, NoteTextRange selection);
std::u16string nextMarker(std::u16string_view marker, const NoteLineKind& kind);
std::optional<TodoToggle> todoToggle(std::u16string_view text, int32_t position, NoteTextRange keeping);
std::optional<NoteTextEdit> lineMarkEdit(LineMark mark, std::u16string_view text, NoteTextRange selection);
// The start of the to-do line whose box holds `position`.
std::optional<int32_t> todoLine(std::u16string_view text, int32_t boxAt);

} // namespace NoteListEditing

// Size limits of content pasted or dropped into a note.
namespace NotePasteLimits {

inline constexpr size_t maxTextBytes = 4'194'304;
inline constexpr size_t maxRichSourceBytes = 8'388'608;
inline constexpr size_t maxPictureBytes = 52'428'800;
inline constexpr uint64_t maxPicturePixels = 100'000'000;

enum class Flavor { plain, rich, picture };
size_t maxBytes(Flavor flavor);

bool fits(size_t byteCount, Flavor flavor);
bool fits(std::string_view text);
bool richSourceFits(std::string_view source);
std::string tooLargeMessage();

} // namespace NotePasteLimits
} // namespace lumivane
