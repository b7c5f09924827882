#pragma once

#include <cstdint>

namespace lumivane {

// What to do with one incoming buffer on a channel's timeline: silence to insert first, leading
// frames to skip because the channel already holds them, and frames to write after those.
struct AudioWritePlan {
    std::int64_t silenceFrames = 0;
    std::int64_t droppedLeadingFrames = 0;
    std::int64_t framesToWrite = 0;

    bool operator==(const AudioWritePlan&) const = default;
};

// The placement rule shared by both channels of a recording: frame k of every channel is the
// instant origin + k / sampleRate.
namespace AudioTimeline {

// Throws CaptureError::timelineDiscontinuity when the buffer would open a gap longer than
// `maximumGapSeconds`.
AudioWritePlan plan(std::int64_t currentFrame, std::int64_t incomingFrameCount, double relativeStartSeconds,
                    double sampleRate, double maximumGapSeconds);

} // namespace AudioTimeline

} // namespace lumivane
