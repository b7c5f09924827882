#pragma once

#include <cstdint>
#include <utility>
#include <vector>

namespace lumivane {

// Decides which stretches of a channel file hold speech, from its loudness in 10 ms frames: a threshold
// set from the file's own quiet floor, loud stretches bridged over short pauses, padded and joined.
struct SpeechActivityGate {
    // A half-open range of frame indexes.
    struct FrameRange {
        std::int64_t lower = 0;
        std::int64_t upper = 0;
        std::int64_t count() const { return upper - lower; }
        bool operator==(const FrameRange&) const = default;
    };

    // What to transcribe: only some regions (ascending, neither overlapping nor touching), nothing, or all.
    class Plan {
    public:
        enum class Kind { regions, silent, whole };

        static Plan silent() { return Plan(Kind::silent, {}); }
        static Plan whole() { return Plan(Kind::whole, {}); }
        static Plan regions(std::vector<FrameRange> regions) {
            return Plan(Kind::regions, std::move(regions));
        }

        Kind kind() const { return kind_; }
        bool isSilent() const { return kind_ == Kind::silent; }
        bool isWhole() const { return kind_ == Kind::whole; }
        // The regions of a `regions` plan; empty for the other two.
        const std::vector<FrameRange>& regions() const { return regions_; }

        bool operator==(const Plan&) const = default;

    private:
        Plan(Kind kind, std::vector<FrameRange> regions) : kind_(kind), regions_(std::move(regions)) {}
        Kind kind_;
        std::vector<FrameRange> regions_;
    };

    static constexpr int framesPerSecond = 100;

    double floorDBFS = -60.0;
    double ceilingDBFS = -42.0;
    double marginDB = 10.0;
    std::int64_t minimumSpeechFrames = 10;
    std::int64_t paddingFrames = 50;
    std::int64_t bridgeFrames = 200;
    double wholeTrackCoverage = 0.9;

    double threshold(const std::vector<double>& levels) const;
    Plan plan(const std::vector<double>& levels) const;

    // Mean-square level in dBFS of `count` samples whose squares add up to `sumOfSquares`; never below -160.
    static double level(double sumOfSquares, std::int64_t count);

    bool operator==(const SpeechActivityGate&) const = default;
};

} // namespace lumivane
