#include "no_audio/NoAudioFrameBuilder.h"

#include "no_audio/NoAudioRule.h"

#include <algorithm>

namespace lumivane {

void NoAudioFrameBuilder::add(NoAudioSource source, double decibels, std::int64_t durationMs,
                              std::int64_t endMs) {
    const std::int64_t frameMs = NoAudioRule::frameMs;
    const std::int64_t end = std::max<std::int64_t>(endMs, 0);
    const std::int64_t start = std::max<std::int64_t>(end - std::max<std::int64_t>(durationMs, 0), 0);
    const std::int64_t first = std::max(start / frameMs, nextFrame_);
    const std::int64_t last = endMs <= start ? start / frameMs : (end - 1) / frameMs;
    if (last < first)
        return;

    const double level = NoAudioRule::clamp(decibels);
    auto& frames = levels_[source];
    for (std::int64_t frame = first; frame <= last; ++frame) {
        const auto [slot, inserted] = frames.try_emplace(frame, level);
        if (!inserted)
            slot->second = std::max(slot->second, level);
    }
}

std::vector<NoAudioFrame> NoAudioFrameBuilder::close(std::int64_t recordedMs) {
    const std::int64_t frameMs = NoAudioRule::frameMs;
    std::vector<NoAudioFrame> closed;
    std::int64_t frame = nextFrame_;
    const auto take = [this](NoAudioSource source, std::int64_t index) -> std::optional<double> {
        auto& frames = levels_[source];
        const auto found = frames.find(index);
        if (found == frames.end())
            return std::nullopt;
        const double level = found->second;
        frames.erase(found);
        return level;
    };
    while ((frame + 1) * frameMs + graceMs <= recordedMs) {
        closed.push_back({take(NoAudioSource::microphone, frame), take(NoAudioSource::callAudio, frame)});
        ++frame;
    }
    nextFrame_ = frame;
    return closed;
}

} // namespace lumivane
