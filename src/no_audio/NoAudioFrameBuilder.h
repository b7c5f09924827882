#pragma once

#include "no_audio/NoAudioVocabulary.h"

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace lumivane {

// The loudest level of each source in one closed 100 ms frame; missing when the source gave no reading.
struct NoAudioFrame {
    std::optional<double> microphone;
    std::optional<double> callAudio;

    bool operator==(const NoAudioFrame&) const = default;
};

// Gathers level readings into 100 ms frames of recorded time. A frame stays open for a grace period after
// its end so that readings delivered late still land in it.
class NoAudioFrameBuilder {
public:
    static constexpr std::int64_t graceMs = 300;

    NoAudioFrameBuilder() = default;

    // One reading covering the `durationMs` of recorded time that end at `endMs`.
    void add(NoAudioSource source, double decibels, std::int64_t durationMs, std::int64_t endMs);
    // Closes every frame whose end lies at least the grace period before `recordedMs`, oldest first.
    std::vector<NoAudioFrame> close(std::int64_t recordedMs);

    std::int64_t nextFrame() const { return nextFrame_; }
    const std::map<NoAudioSource, std::map<std::int64_t, double>>& levels() const { return levels_; }

    bool operator==(const NoAudioFrameBuilder&) const = default;

private:
    std::int64_t nextFrame_ = 0;
    std::map<NoAudioSource, std::map<std::int64_t, double>> levels_;
};

} // namespace lumivane
