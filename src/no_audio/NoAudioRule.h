#pragma once

#include <cstdint>
#include <optional>

namespace lumivane {

// The thresholds of the silence watch, in decibels relative to full scale and milliseconds of recorded
// time. A missing level (the source gave no reading for a frame) counts as nothing and as faint, never
// as sound.
struct NoAudioRule {
    NoAudioRule() = delete;

    static constexpr std::int64_t frameMs = 100;
    static constexpr double nothingDecibels = -110.0;
    static constexpr double faintDecibels = -80.0;
    static constexpr double soundDecibels = -55.0;
    static constexpr std::int64_t silentAfterMs = 5000;
    static constexpr std::int64_t faintAfterMs = 20000;
    static constexpr std::int64_t blockedEarliestMs = 5000;
    static constexpr std::int64_t otherSoundFrames = 3;
    static constexpr double floorDecibels = -120.0;

    static bool isNothing(std::optional<double> level) { return !level || *level <= nothingDecibels; }
    static bool isFaint(std::optional<double> level) { return !level || *level < faintDecibels; }
    static bool isSound(std::optional<double> level) { return level && *level >= soundDecibels; }
    // Levels below the floor, infinities and NaN all become the floor.
    static double clamp(double level);
};

} // namespace lumivane
