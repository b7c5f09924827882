#pragma once

#include "app/Model/ModelTask.h"
#include "core/base/Uuid.h"
#include "core/concurrency/MainTask.h"

#include <stop_token>

namespace lumivane {

// The task of the run or rewrite that holds the processing slot. Cancelling it asks the processor's
// call to stop at its next check; `ended` is set on the main thread once the task's body has returned,
// so a caller can cancel and then wait for the slot's work to be over.
using ProcessingTask = ModelTask;

// Chunk progress of the note being written.
struct NoteWritingProgress {
    Uuid meetingID;
    int step = 0;
    int total = 0;
    bool operator==(const NoteWritingProgress&) const = default;
};

} // namespace lumivane
