#include "platform/audio/AudioSystem.h"

#include <time.h>

namespace lumivane {

double hostTimeSeconds() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

std::vector<AudioSourceInfo> microphoneSources(const std::vector<AudioSourceInfo>& sources) {
    std::vector<AudioSourceInfo> result;
    for (const auto& source : sources) {
        if (!source.monitorOfSink) result.push_back(source);
    }
    return result;
}

} // namespace lumivane
