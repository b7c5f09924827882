#pragma once

#include "core/Models/RawNote.h"
#include "core/OnDeviceNotes/NumberedSentence.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace lumivane {

// How typed notes are shown to a note writer.
namespace TypedNoteWeaving {

// The instruction asking a writer to weave typed notes in at their moments.
const std::string& instruction();
// "[t=HH:MM:SS] text" for a timed note, "[no time] text" otherwise.
std::string promptLine(const RawNote& note);
// A timed note also names the turn (or sentence) it was typed beside: "[t=HH:MM:SS, beside turn 4] text".
// An untimed note, or an empty list, gives the plain line.
std::string promptLineWithTurns(const RawNote& note, const std::vector<NumberedSentence>& turns);
std::string promptLineWithSentences(const RawNote& note, const std::vector<NumberedSentence>& sentences);
// The last entry starting at or before the note's time, or the first entry when none starts that early;
// none for an untimed note or an empty list.
std::optional<std::int64_t> sentenceID(const RawNote& note, const std::vector<NumberedSentence>& sentences);
// The timed notes typed during one chunk of a note written chunk by chunk: from the chunk's first
// sentence (from the start for the first chunk) up to, not including, the next chunk's start.
std::vector<RawNote> notes(const std::vector<RawNote>& typedNotes, const std::vector<NumberedSentence>& chunk,
                           bool isFirst, std::optional<std::int64_t> nextChunkStart);

} // namespace TypedNoteWeaving
} // namespace lumivane
