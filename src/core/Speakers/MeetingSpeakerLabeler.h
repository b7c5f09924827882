#pragma once

#include "core/Models/MeetingMetadata.h"
#include "core/Models/TranscriptDocument.h"
#include "core/Speakers/SpeakerDiarizer.h"
#include "core/Speakers/SpeakerTimeline.h"
#include "core/concurrency/RunContext.h"

#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace lumivane {

// The processing step that names the speakers of a finished transcript: diarizes the call's audio when
// there is something to name, moves the voice turns onto the transcript's timeline and runs the
// attribution. It never fails; without audio or with a failing diarizer it works from the timeline alone.
struct MeetingSpeakerLabeler {
    using Diagnostics = std::function<void(const std::string&)>;

    MeetingCaptureMode captureMode = MeetingCaptureMode::conversation;
    std::vector<SpeakerSpan> timeline;
    std::shared_ptr<SpeakerDiarizer> diarizer;
    std::optional<std::filesystem::path> audioURL;
    // Where millisecond 0 of the audio file lies on the transcript's timeline.
    std::int64_t audioOffsetMilliseconds = 0;
    // Lines starting earlier are not labelled.
    std::int64_t fromMilliseconds = 0;
    Diagnostics diagnostics;
    // Labelers run first, in order; the meeting processor names the in-person part of an upgraded call here.
    std::vector<MeetingSpeakerLabeler> roomPasses;

    MeetingSpeakerLabeler(MeetingCaptureMode captureMode, std::vector<SpeakerSpan> timeline,
                          std::shared_ptr<SpeakerDiarizer> diarizer,
                          std::optional<std::filesystem::path> audioURL, std::int64_t audioOffsetMilliseconds,
                          std::int64_t fromMilliseconds, Diagnostics diagnostics = {});

    TranscriptDocument label(const TranscriptDocument& document, const RunContext& context) const;
};

// Tries the primary diarizer and, when it fails for any reason but cancellation, reports the failure and
// returns what the fallback finds.
class FallbackSpeakerDiarizer : public SpeakerDiarizer {
public:
    using OnFallback = std::function<void(const std::exception&)>;

    FallbackSpeakerDiarizer(std::shared_ptr<SpeakerDiarizer> primary,
                            std::shared_ptr<SpeakerDiarizer> fallback, OnFallback onFallback = {})
        : primary_(std::move(primary)), fallback_(std::move(fallback)), onFallback_(std::move(onFallback)) {}

    std::vector<DiarizedTurn> diarize(const std::filesystem::path& audio, const RunContext& context) override;

private:
    std::shared_ptr<SpeakerDiarizer> primary_;
    std::shared_ptr<SpeakerDiarizer> fallback_;
    OnFallback onFallback_;
};

} // namespace lumivane
