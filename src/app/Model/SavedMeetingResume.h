#pragma once

#include "core/base/Instant.h"
#include "core/base/Uuid.h"

#include <cstdint>
#include <filesystem>
#include <optional>

namespace lumivane {

// The state of continuing a saved meeting with a further part, held by the model from the part's
// start until it is finished or given up.
struct SavedMeetingResume {
    Uuid meetingID;
    std::int64_t partNumber = 2;
    std::filesystem::path microphoneAudio;
    std::filesystem::path systemAudio;
    std::int64_t baseSegmentCount = 0;
    std::int64_t existingEndMilliseconds = 0;
    Instant meetingStartedAt;
    std::optional<Instant> previousEndedAt;
    std::optional<std::int64_t> previousAudioMilliseconds;
    double previousTotalSeconds = 0;
    std::optional<Instant> partStartedAt;
    double elapsedAtPause = 0;
};

} // namespace lumivane
