#include "core/Processing/TypedNoteWeaving.h"

#include "core/Processing/NoteInstructions.h"
#include "core/Transcription/Timecode.h"

#include <string_view>

namespace lumivane::TypedNoteWeaving {

namespace {

std::string promptLineBeside(const RawNote& note, const std::vector<NumberedSentence>& entries,
                             std::string_view kind) {
    const auto id = sentenceID(note, entries);
    if (!id)
        return promptLine(note);
    return "[t=" + Timecode::format(note.timestampMilliseconds) + ", beside " + std::string(kind) + " " +
           std::to_string(*id) + "] " + note.text;
}

} // namespace

const std::string& instruction() {
    static const std::string text = NoteInstructions::typedNotesParagraph().substr(2);
    return text;
}

std::string promptLine(const RawNote& note) {
    if (!note.isTimed)
        return "[no time] " + note.text;
    return "[t=" + Timecode::format(note.timestampMilliseconds) + "] " + note.text;
}

std::string promptLineWithTurns(const RawNote& note, const std::vector<NumberedSentence>& turns) {
    return promptLineBeside(note, turns, "turn");
}

std::string promptLineWithSentences(const RawNote& note, const std::vector<NumberedSentence>& sentences) {
    return promptLineBeside(note, sentences, "sentence");
}

std::optional<std::int64_t> sentenceID(const RawNote& note, const std::vector<NumberedSentence>& sentences) {
    if (!note.isTimed || sentences.empty())
        return std::nullopt;
    for (auto it = sentences.rbegin(); it != sentences.rend(); ++it)
        if (it->startMilliseconds <= note.timestampMilliseconds)
            return it->id;
    return sentences.front().id;
}

std::vector<RawNote> notes(const std::vector<RawNote>& typedNotes, const std::vector<NumberedSentence>& chunk,
                           bool isFirst, std::optional<std::int64_t> nextChunkStart) {
    if (chunk.empty() || typedNotes.empty())
        return {};
    const auto start = chunk.front().startMilliseconds;
    std::vector<RawNote> selected;
    for (const auto& note : typedNotes) {
        if (!note.isTimed)
            continue;
        const auto t = note.timestampMilliseconds;
        if ((isFirst || t >= start) && (!nextChunkStart || t < *nextChunkStart))
            selected.push_back(RawNote{t, note.text, true});
    }
    return selected;
}

} // namespace lumivane::TypedNoteWeaving
