#pragma once

#include "core/Models/RawNote.h"

#include <string>

namespace lumivane {

// How typed notes are shown to a note writer.
namespace TypedNoteWeaving {

// The instruction asking a writer to weave typed notes in at their moments.
const std::string& instruction();
// "[t=HH:MM:SS] text" for a timed note, "[no time] text" otherwise.
std::string promptLine(const RawNote& note);

} // namespace TypedNoteWeaving
} // namespace lumivane
