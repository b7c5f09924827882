#include "no_audio/NoAudioRule.h"

#include <cmath>

namespace lumivane {

double NoAudioRule::clamp(double level) {
    if (!std::isfinite(level) || level < floorDecibels)
        return floorDecibels;
    return level;
}

} // namespace lumivane
