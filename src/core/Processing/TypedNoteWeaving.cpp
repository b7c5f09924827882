#include "core/Processing/TypedNoteWeaving.h"

#include "core/Processing/NoteInstructions.h"
#include "core/Transcription/Timecode.h"

namespace lumivane::TypedNoteWeaving {

const std::string& instruction() {
    static const std::string text = NoteInstructions::typedNotesParagraph().substr(2);
    return text;
}

std::string promptLine(const RawNote& note) {
    if (!note.isTimed) return "[no time] " + note.text;
    return "[t=" + Timecode::format(note.timestampMilliseconds) + "] " + note.text;
}

} // namespace lumivane::TypedNoteWeaving
