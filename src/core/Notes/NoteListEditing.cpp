#include "core/Notes/NoteListEditing.h"

#include "core/Hub/NoteTodoTick.h"
#include "core/Localization/Localization.h"

#include <algorithm>

namespace lumivane {
namespace NoteListEditing {

namespace {

using Case = NoteLineKind::Case;

size_t indentationLength(std::u16string_view marker)
{
    size_t n = 0;
    while (n < marker.size() && (marker[n] == u' ' || marker[n] == u'\t')) {
        ++n;
    }
    return n;
}

std::u16string_view trimmedSpacesAndTabs(std::u16string_view s)
{
    const size_t first = indentationLength(s);
    size_t last = s.size();
    while (last > first && (s[last - 1] == u' ' || s[last - 1] == u'\t')) {
        --last;
    }
    return s.substr(first, last - first);
}

} // namespace

std::optional<LineAt> line(std::u16string_view text, int32_t position)
{
    const int32_t clamped = std::clamp(position, 0, static_cast<int32_t>(text.size()));
    const auto lines = NoteMarkdownSyntax::lineRanges(text, {clamped, 0});
    if (lines.empty()) {
        return std::nullopt;
    }
    const auto& first = lines.front();
    const auto content = text.substr(static_cast<size_t>(first.range.location), static_cast<size_t>(first.range.length));
    return LineAt{first.index, first.range,
                  NoteMarkdownSyntax::classify(content, NoteMarkdownSyntax::isInsideCode(text, first.range.location))};
}

std::u16string nextMarker(std::u16string_view marker, const NoteLineKind& kind)
{
    const size_t indent = indentationLength(marker);
    const auto indentation = std::u16string(marker.substr(0, indent));
    const auto rest = marker.substr(indent);
    if (kind.kind == Case::todo) {
        return indentation + std::u16string(rest.substr(0, 1)) + u" [ ] ";
    }
    if (kind.kind == Case::ordered) {
        size_t digits = 0;
        while (digits < rest.size() && rest[digits] >= u'0' && rest[digits] <= u'9') {
            ++digits;
        }
        unsigned long long number = 0;
        bool readable = digits > 0 && digits <= 18;
        for (size_t i = 0; readable && i < digits; ++i) {
            number = number * 10 + static_cast<unsigned>(rest[i] - u'0');
        }
        const auto next = readable ? number + 1 : 1ull;
        const std::u16string delimiter = digits < rest.size() ? std::u16string(1, rest[digits]) : u".";
        std::u16string digitsText;
        for (char c : std::to_string(next)) {
            digitsText += static_cast<char16_t>(c);
        }
        return indentation + digitsText + delimiter + u" ";
    }
    return std::u16string(marker);
}

std::optional<NoteTextEdit> returnEdit(std::u16string_view text, NoteTextRange selection)
{
    if (selection.length != 0) {
        return std::nullopt;
    }
    const auto at = line(text, selection.location);
    if (!at) {
        return std::nullopt;
    }
    const auto kind = at->syntax.kind.kind;
    if (kind != Case::bullet && kind != Case::todo && kind != Case::ordered && kind != Case::quote) {
        return std::nullopt;
    }
    const int32_t caret = selection.location;
    const int32_t contentStart = at->range.location + at->syntax.markerLength;
    if (caret < contentStart) {
        return std::nullopt;
    }
    const auto content = text.substr(static_cast<size_t>(contentStart), static_cast<size_t>(at->range.end() - contentStart));
    if (trimmedSpacesAndTabs(content).empty() && caret == at->range.end()) {
        return NoteTextEdit{{at->range.location, at->syntax.markerLength}, u"", {at->range.location, 0}};
    }
    const auto marker = text.substr(static_cast<size_t>(at->range.location), static_cast<size_t>(at->syntax.markerLength));
    const std::u16string replacement = u"\n" + nextMarker(marker, at->syntax.kind);
    return NoteTextEdit{{caret, 0}, replacement, {caret + static_cast<int32_t>(replacement.size()), 0}};
}

std::optional<TodoToggle> todoToggle(std::u16string_view text, int32_t position, NoteTextRange keeping)
{
    const auto at = line(text, position);
    if (!at || at->syntax.kind.kind != Case::todo || !at->syntax.checkboxRange) {
        return std::nullopt;
    }
    const int32_t contentStart = at->range.location + at->syntax.markerLength;
    const auto itemText = text.substr(static_cast<size_t>(contentStart), static_cast<size_t>(at->range.end() - contentStart));
    const auto toggled = NoteTodoTick::toggling(at->index, toUtf8(itemText), toUtf8(text));
    if (!toggled) {
        return std::nullopt;
    }
    const NoteTextRange box{at->range.location + at->syntax.checkboxRange->location + 1, 1};
    return TodoToggle{{box, at->syntax.kind.checked ? u" " : u"x", keeping}, toggled->checked};
}

std::optional<NoteTextEdit> lineMarkEdit(LineMark mark, std::u16string_view text, NoteTextRange selection)
{
    const auto at = line(text, selection.location);
    if (!at) {
        return std::nullopt;
    }
    const auto& kind = at->syntax.kind;
    if (kind.kind == Case::rule || kind.kind == Case::fence || kind.kind == Case::code) {
        return std::nullopt;
    }
    const auto marker = text.substr(static_cast<size_t>(at->range.location), static_cast<size_t>(at->syntax.markerLength));
    const std::u16string indentation = at->syntax.isListItem() ? std::u16string(marker.substr(0, indentationLength(marker))) : u"";
    std::u16string replacement;
    switch (mark) {
    case LineMark::heading:
        replacement = kind.kind == Case::heading && kind.level == 2 ? u"" : u"## ";
        break;
    case LineMark::todo:
        replacement = kind.kind == Case::todo ? u"" : indentation + u"- [ ] ";
        break;
    case LineMark::bullet:
        replacement = kind.kind == Case::bullet ? u"" : indentation + u"- ";
        break;
    }
    const int32_t shifted = selection.location + static_cast<int32_t>(replacement.size()) - at->syntax.markerLength;
    return NoteTextEdit{{at->range.location, at->syntax.markerLength}, replacement,
                        {std::max(at->range.location, shifted), selection.length}};
}

std::optional<int32_t> todoLine(std::u16string_view text, int32_t boxAt)
{
    const auto at = line(text, boxAt);
    if (!at || at->syntax.kind.kind != Case::todo || !at->syntax.checkboxRange) {
        return std::nullopt;
    }
    const int32_t boxStart = at->range.location + at->syntax.checkboxRange->location;
    if (boxAt < boxStart || boxAt > boxStart + 3) {
        return std::nullopt;
    }
    return at->range.location;
}

} // namespace NoteListEditing

namespace NotePasteLimits {

size_t maxBytes(Flavor flavor)
{
    switch (flavor) {
    case Flavor::plain:
        return maxTextBytes;
    case Flavor::rich:
        return maxRichSourceBytes;
    case Flavor::picture:
        break;
    }
    return maxPictureBytes;
}

bool fits(size_t byteCount, Flavor flavor) { return byteCount <= maxBytes(flavor); }
bool fits(std::string_view text) { return text.size() <= maxTextBytes; }
bool richSourceFits(std::string_view source) { return source.size() <= maxRichSourceBytes; }
std::string tooLargeMessage() { return L("That paste was too large to add."); }

} // namespace NotePasteLimits
} // namespace lumivane
