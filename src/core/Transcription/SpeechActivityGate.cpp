#include "core/Transcription/SpeechActivityGate.h"

#include <algorithm>
#include <cmath>

namespace lumivane {

namespace {

constexpr double silenceDBFS = -160.0;

} // namespace

double SpeechActivityGate::level(double sumOfSquares, std::int64_t count) {
    if (count < 1 || !(sumOfSquares > 0))
        return silenceDBFS;
    return std::max(10.0 * std::log10(sumOfSquares / static_cast<double>(count)), silenceDBFS);
}

double SpeechActivityGate::threshold(const std::vector<double>& levels) const {
    if (levels.empty())
        return floorDBFS;
    std::vector<double> sorted = levels;
    std::sort(sorted.begin(), sorted.end());
    const std::size_t count = sorted.size();
    const double quietFloor = sorted[std::min(count / 10, count - 1)];
    return std::min(std::max(floorDBFS, quietFloor + marginDB), ceilingDBFS);
}

SpeechActivityGate::Plan SpeechActivityGate::plan(const std::vector<double>& levels) const {
    if (levels.empty())
        return Plan::silent();
    const double loudAt = threshold(levels);
    const auto frameCount = static_cast<std::int64_t>(levels.size());

    struct Run {
        FrameRange range;
        std::int64_t loud = 0;
    };
    std::vector<Run> runs;
    for (std::int64_t i = 0; i < frameCount; ++i) {
        if (!(levels[static_cast<std::size_t>(i)] >= loudAt))
            continue;
        if (!runs.empty() && i - runs.back().range.upper <= bridgeFrames) {
            runs.back().range.upper = i + 1;
            runs.back().loud += 1;
        } else {
            runs.push_back({{i, i + 1}, 1});
        }
    }

    std::vector<FrameRange> regions;
    for (const Run& run : runs) {
        if (run.loud < minimumSpeechFrames)
            continue;
        const FrameRange widened{std::max<std::int64_t>(run.range.lower - paddingFrames, 0),
                                 std::min(run.range.upper + paddingFrames, frameCount)};
        if (!regions.empty() && regions.back().upper >= widened.lower) {
            regions.back().upper = std::max(regions.back().upper, widened.upper);
        } else {
            regions.push_back(widened);
        }
    }
    if (regions.empty())
        return Plan::silent();

    std::int64_t covered = 0;
    for (const FrameRange& region : regions)
        covered += region.count();
    if (static_cast<double>(covered) >= wholeTrackCoverage * static_cast<double>(frameCount))
        return Plan::whole();
    return Plan::regions(std::move(regions));
}

} // namespace lumivane
