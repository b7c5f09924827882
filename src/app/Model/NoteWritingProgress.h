#pragma once

#include "core/base/Uuid.h"

namespace lumivane {

// Chunk progress of the note being written.
struct NoteWritingProgress {
    Uuid meetingID;
    int step = 0;
    int total = 0;
    bool operator==(const NoteWritingProgress&) const = default;
};

} // namespace lumivane
