#include "core/WritingNote/WritingNote.h"

#include "core/Localization/Localization.h"
#include "core/Notes/LiveNoteLines.h"
#include "core/Processing/MeetingTitle.h"
#include "core/text/UnicodeText.h"

#include <algorithm>

namespace lumivane {

namespace {
#define LUMIVANE_FIXED_TEXT(name, english)             \
    const std::string& name() {                        \
        static const std::string text = L(english);    \
        return text;                                   \
    }
} // namespace

namespace WritingNoteWords {
LUMIVANE_FIXED_TEXT(headline, "Writing your note")
LUMIVANE_FIXED_TEXT(cancel, "Cancel")
LUMIVANE_FIXED_TEXT(cancelling, "Stopping safely\u2026")
LUMIVANE_FIXED_TEXT(readTranscript, "Read the transcript")
LUMIVANE_FIXED_TEXT(myNotes, "My notes")
LUMIVANE_FIXED_TEXT(ready, "Your note is ready")
LUMIVANE_FIXED_TEXT(notFinished, "Your note could not be finished")

std::string privacy(KeepDevice device) {
    return device == KeepDevice::mac ? L("Your audio stays on this computer.") : L("Your audio stays on this phone.");
}

std::string announcement(const std::optional<std::string>& detail) {
    if (!detail || detail->empty()) return headline();
    const auto chars = text::toUtf32(*detail);
    std::string first;
    text::appendUtf8(first, chars[0]);
    return headline() + ", " + text::lowercased(first) + text::toUtf8(std::u32string_view(chars).substr(1));
}

std::optional<std::string> reasonLine(std::string_view reason) {
    std::vector<std::string> pieces;
    std::u32string current;
    const auto flush = [&] {
        auto piece = text::trimmedHorizontal(text::toUtf8(current));
        if (!piece.empty()) pieces.push_back(std::move(piece));
        current.clear();
    };
    for (char32_t c : text::toUtf32(reason)) {
        if ((c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029) flush();
        else current.push_back(c);
    }
    flush();
    auto line = text::joined(pieces, " ");
    for (const auto& advice : {L(" Try again."), L(" Try again")})
        if (text::endsWith(line, advice)) line.erase(line.size() - advice.size());
    line = text::trimmedHorizontal(line);
    if (line.empty()) return std::nullopt;
    return line;
}
} // namespace WritingNoteWords

namespace WritingNoteTitle {
LUMIVANE_FIXED_TEXT(placeholder, "Writing the title\u2026")

Display display(std::string_view draft, std::string_view storedTitle, const std::optional<std::string>& calendarTitle,
                const std::optional<std::string>& typedNotes,
                const std::function<std::optional<std::string>(std::string_view)>& titleFromText) {
    if (auto typed = text::trimmed(draft); !typed.empty()) return {typed, Source::typed};
    if (auto stored = text::trimmed(storedTitle); !stored.empty() && !MeetingTitle::isAutomatic(stored))
        return {stored, Source::stored};
    if (auto calendar = MeetingTitle::usable(calendarTitle)) return {*calendar, Source::calendar};
    if (typedNotes && titleFromText)
        if (auto fromNotes = titleFromText(LiveNoteLines(*typedNotes).text())) return {*fromNotes, Source::notes};
    return {placeholder(), Source::placeholder};
}
} // namespace WritingNoteTitle

#undef LUMIVANE_FIXED_TEXT

WritingNoteExtra WritingNoteExtra::resolve(const std::optional<std::string>& typedNotes, bool hasTranscript,
                                           bool transcriptIsOpen) {
    if (typedNotes) {
        const auto notes = LiveNoteLines(*typedNotes).text();
        if (text::containsLetterOrNumber(notes)) return {Kind::myNotes, text::trimmed(notes)};
    }
    if (hasTranscript && !transcriptIsOpen) return {Kind::readTranscript, {}};
    return {Kind::nothing, {}};
}

const std::array<WritingGhostShape, 2>& WritingGhostShape::shapes() {
    static const std::array<WritingGhostShape, 2> all = {WritingGhostShape{0.34, {0.92, 0.74, 0.86, 0.58}},
                                                         WritingGhostShape{0.26, {0.82, 0.90, 0.64}}};
    return all;
}

int WritingGhostShape::before(bool hasMyNotes) { return hasMyNotes ? 1 : 2; }

int WritingGhostShape::count(int streamedSections, bool hasMyNotes) {
    return std::max(1, before(hasMyNotes) - std::max(0, streamedSections));
}

std::vector<std::pair<int, WritingGhostShape>> WritingGhostShape::ghosts(int streamedSections, bool hasMyNotes) {
    const int s = std::max(0, streamedSections);
    const int m = hasMyNotes ? 1 : 0;
    std::vector<std::pair<int, WritingGhostShape>> list;
    for (int k = 0; k < count(streamedSections, hasMyNotes); ++k) list.emplace_back(s + k, shapes()[static_cast<std::size_t>((s + k + m) % 2)]);
    return list;
}

} // namespace lumivane
