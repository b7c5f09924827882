#include "capture/CoreAudioInputVolumeReader.h"

#include <algorithm>

namespace lumivane {

CoreAudioInputVolumeReader::CoreAudioInputVolumeReader(std::shared_ptr<AudioSystem> audio) : audio_(std::move(audio)) {}

std::optional<double> CoreAudioInputVolumeReader::inputVolume(const std::optional<std::string>& deviceUID) {
    try {
        const auto sources = audio_->sources();
        const auto named = [&](const std::string& name) {
            return std::find_if(sources.begin(), sources.end(), [&](const AudioSourceInfo& source) { return source.name == name; });
        };
        auto device = deviceUID ? named(*deviceUID) : sources.end();
        if (device == sources.end()) {
            const auto fallback = audio_->defaultSourceName();
            if (!fallback) return std::nullopt;
            device = named(*fallback);
            if (device == sources.end()) return std::nullopt;
        }
        return device->volume;
    } catch (const AudioSystemError&) {
        return std::nullopt;
    }
}

} // namespace lumivane
