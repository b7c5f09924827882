#pragma once

#include "core/Gemma/GemmaModelSlot.h"
#include "core/Gemma/GemmaNoteLength.h"
#include "core/Models/MeetingMetadata.h"
#include "core/Models/RawNote.h"
#include "core/Models/TranscriptDocument.h"
#include "core/OnDeviceNotes/OnDeviceNoteResult.h"
#include "core/Processing/StablePrompt.h"
#include "core/Templates/MeetingTemplate.h"
#include "core/concurrency/RunContext.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace lumivane {

// What the local note writer is asked to write.
struct GemmaNoteRequest {
    MeetingMetadata meeting;
    TranscriptDocument transcript;
    std::vector<RawNote> rawNotes;
    std::optional<std::string> profile;
    std::optional<std::string> noteLanguage;
    std::optional<MeetingTemplate> meetingTemplate;
};

using GemmaNoteProgress = std::function<void(int done, int total)>;

// Writes the note of one meeting with the loaded local model: plans the transcript into parts that
// fit the window, writes a note per part, joins them, lists the stretches it gave up and asks for a
// title. Notes are written one at a time, on one process-wide queue.
class GemmaNoteWriter {
public:
    using TitleRequest = std::function<std::optional<std::string>(const std::string& note)>;
    using SanitizeTitle = std::function<std::string(const std::string& line)>;

    GemmaNoteWriter(GemmaModelSlot& slot, GemmaNoteLength length, std::string footer,
                    std::optional<std::string> namesLine, TitleRequest titleRequest, SanitizeTitle sanitizeTitle);

    // Hands the work to the writer queue and waits for it. A stop of the run sets the cancel flag and
    // aborts this note's generation. Nothing when no note was written (the model is not ready, or the
    // transcript holds no speech); throws GemmaNoteError, or CancellationError when stopped.
    std::optional<OnDeviceNoteResult> write(const GemmaNoteRequest& request, const GemmaNoteProgress& progress,
                                            const RunContext& context) const;
    // The same, on the calling thread.
    std::optional<OnDeviceNoteResult> writeBlocking(const GemmaNoteRequest& request, GemmaCancel& cancel,
                                                    const GemmaNoteProgress& progress) const;

    // The prompt of the whole transcript as one part.
    StablePrompt wholeStablePrompt(const GemmaNoteRequest& request) const;
    std::string wholePrompt(const GemmaNoteRequest& request) const;

private:
    struct Job;
    std::optional<OnDeviceNoteResult> writeWith(Gemma& gemma, const GemmaNoteRequest& request, GemmaCancel& cancel,
                                                const GemmaNoteProgress& progress) const;
    std::string title(Gemma& gemma, const std::string& note, GemmaCancel& cancel) const;

    GemmaModelSlot& slot_;
    GemmaNoteLength length_;
    std::string footer_;
    std::optional<std::string> namesLine_;
    TitleRequest titleRequest_;
    SanitizeTitle sanitizeTitle_;
};

} // namespace lumivane
