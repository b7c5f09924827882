#pragma once

#include "audio/SteadyLevel.h"
#include "platform/audio/AudioSystem.h"

#include <memory>
#include <optional>
#include <string>

namespace lumivane {

// The input volume (0…1, the average of the channels) of a microphone of the sound server, or of the
// default input when no microphone is named or the named one is not there. None when it cannot be read.
class CoreAudioInputVolumeReader final : public InputVolumeReading {
public:
    explicit CoreAudioInputVolumeReader(std::shared_ptr<AudioSystem> audio);

    std::optional<double> inputVolume(const std::optional<std::string>& deviceUID) override;

private:
    std::shared_ptr<AudioSystem> audio_;
};

} // namespace lumivane
