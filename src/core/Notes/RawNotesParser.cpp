#include "core/Notes/RawNotesParser.h"

#include "core/NoteLines.h"
#include "core/Transcription/Timecode.h"
#include "core/text/IcuRegex.h"
#include "core/text/UnicodeText.h"

namespace lumivane::RawNotesParser {

std::optional<RawNote> parseLine(std::string_view line) {
    static const text::IcuRegex dropped("^[-*+](\\s*\\[[ xX]?\\])?$");
    static const text::IcuRegex timed("^\\s*(?:[-*]\\s*)?\\[(?:t=)?([^\\]]+)\\]\\s*(.+)$", text::IcuRegex::dotAll);
    const auto trimmedLine = text::trimmed(line);
    if (trimmedLine.empty() || dropped.matches(trimmedLine)) return std::nullopt;
    if (const auto groups = timed.wholeMatch(trimmedLine)) {
        if (const auto time = Timecode::parse((*groups)[1]))
            return RawNote{*time, text::trimmed((*groups)[2]), true};
    }
    return RawNote{0, trimmedLine, false};
}

std::vector<RawNote> parse(std::string_view text) {
    std::vector<RawNote> notes;
    for (const auto& line : NoteLines::split(text))
        if (auto note = parseLine(line)) notes.push_back(std::move(*note));
    return notes;
}

} // namespace lumivane::RawNotesParser
