#pragma once

#include "core/Gemma/GemmaDownloads.h"
#include "core/Gemma/GemmaModelSlot.h"
#include "core/Gemma/GemmaNoteLength.h"
#include "core/Gemma/GemmaNoteWriter.h"
#include "core/Models/MeetingMetadata.h"
#include "core/Models/RawNote.h"
#include "core/Models/TranscriptDocument.h"
#include "core/OnDeviceNotes/OnDeviceNoteResult.h"
#include "core/Templates/MeetingTemplate.h"
#include "core/concurrency/RunContext.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace lumivane {

// The face of the local model to the rest of the system.
class GemmaNoteProviding {
public:
    virtual ~GemmaNoteProviding() = default;
    virtual bool isReady() const = 0;
    virtual std::optional<std::string> notReadyReason() const {
        return isReady() ? std::nullopt : std::optional<std::string>("not ready");
    }
    virtual std::optional<std::string> refusalContext(const Uuid&) const { return std::nullopt; }
    // The note, or nothing when none was written; throws GemmaNoteError, or CancellationError when the
    // run is stopped.
    virtual std::optional<OnDeviceNoteResult> write(const GemmaNoteRequest& request, const GemmaNoteProgress& progress,
                                                    const RunContext& context) = 0;
    virtual std::optional<std::string> writeShort(const std::string&, std::int64_t, const RunContext&) {
        return std::nullopt;
    }
};

// The one provider: the offer, the pinned file's downloads, the model slot and the writer's settings.
class GemmaNoteProvider final : public GemmaNoteProviding {
public:
    // Writes one note with the model in `slot`; nothing when it wrote none.
    using NoteWriting = std::function<std::optional<OnDeviceNoteResult>(
        GemmaModelSlot& slot, GemmaNoteLength length, const std::string& footer,
        const std::function<std::optional<std::string>(const std::string&)>& titleRequest,
        const std::function<std::string(const std::string&)>& sanitizeTitle, const GemmaNoteRequest& request,
        const GemmaNoteProgress& progress, const RunContext& context)>;

    std::function<bool()> isOffered;
    std::shared_ptr<GemmaDownloads> downloads;
    std::shared_ptr<GemmaModelSlot> slot;
    std::function<GemmaNoteLength()> length;
    std::function<std::string()> footer;
    std::function<std::optional<std::string>(const std::string&)> titleRequest;
    std::function<std::string(const std::string&)> sanitizeTitle;
    // The local note writer; tests put a scripted one in its place.
    NoteWriting writeNote = localNoteWriting();

    // Writes with a GemmaNoteWriter on the slot, without a names line.
    static NoteWriting localNoteWriting();

    bool isReady() const override;
    std::optional<std::string> notReadyReason() const override;
    std::optional<std::string> refusalContext(const Uuid& meetingID) const override;
    std::optional<OnDeviceNoteResult> write(const GemmaNoteRequest& request, const GemmaNoteProgress& progress,
                                            const RunContext& context) override;
    // The model's cleaned answer to a free prompt, at most `cap` tokens, greedy.
    std::optional<std::string> writeShort(const std::string& prompt, std::int64_t cap,
                                          const RunContext& context) override;

private:
    bool modelPresent() const;
};

namespace GemmaWords {
// "Written on-device with Gemma", in the interface language.
std::string footer();
} // namespace GemmaWords

// The local-model-first decision when a recording stops.
namespace OnDeviceGemma {

// Set once at start-up, only when the local model is offered, before any meeting is processed.
std::shared_ptr<GemmaNoteProviding> provider();
void setProvider(std::shared_ptr<GemmaNoteProviding> provider);
bool isReady();

struct Decision {
    enum class Kind { notUsed, writerFailed, wrote, returnedNothing };
    Kind kind = Kind::notUsed;
    std::string text;  // the reason (notUsed) or the kind (writerFailed)
};

std::string decisionLine(const Decision& decision, const std::optional<std::string>& context);

// The note of the local model, or nothing when the next writer is to be used. Logs the decision to the
// pipeline's diagnostics. Throws only CancellationError.
std::optional<OnDeviceNoteResult> attempt(const std::shared_ptr<GemmaNoteProviding>& provider,
                                          const GemmaNoteRequest& request, const GemmaNoteProgress& progress,
                                          const RunContext& context);

} // namespace OnDeviceGemma

// Whether any on-device note writer can run now; the system model is not available on this platform,
// so that is the local model's readiness.
bool isOnDeviceNoteWriterAvailable();

} // namespace lumivane
