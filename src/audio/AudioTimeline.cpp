#include "audio/AudioTimeline.h"

#include "audio/CaptureError.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace lumivane {

namespace {

// Rounds to a frame count, saturating values that do not fit (they never come from real capture times).
std::int64_t saturatingFrames(double value) {
    constexpr double limit = 9.2e18;
    if (value >= limit) return std::numeric_limits<std::int64_t>::max() / 4;
    if (value <= -limit) return std::numeric_limits<std::int64_t>::min() / 4;
    return static_cast<std::int64_t>(value);
}

} // namespace

AudioWritePlan AudioTimeline::plan(std::int64_t currentFrame, std::int64_t incomingFrameCount,
                                   double relativeStartSeconds, double sampleRate, double maximumGapSeconds) {
    std::int64_t start = currentFrame;
    if (std::isfinite(relativeStartSeconds)) {
        start = std::max<std::int64_t>(saturatingFrames(std::round(relativeStartSeconds * sampleRate)), 0);
    }
    const std::int64_t gap = start - currentFrame;
    const std::int64_t largestGap = saturatingFrames(std::trunc(maximumGapSeconds * sampleRate));
    const std::int64_t silence = std::max<std::int64_t>(gap, 0);
    if (silence > largestGap) {
        throw CaptureError::timelineDiscontinuity(static_cast<double>(silence) / sampleRate);
    }
    const std::int64_t overlap = std::max<std::int64_t>(currentFrame + silence - start, 0);
    AudioWritePlan plan;
    plan.silenceFrames = silence;
    plan.droppedLeadingFrames = std::min(overlap, incomingFrameCount);
    plan.framesToWrite = std::max<std::int64_t>(incomingFrameCount - plan.droppedLeadingFrames, 0);
    return plan;
}

} // namespace lumivane
