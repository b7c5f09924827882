#pragma once

#include "audio/MicrophoneSelection.h"
#include "platform/audio/AudioSystem.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace lumivane {

// The microphones of the sound server: every source that is not the monitor of an output, has input
// channels and a name, shown by its description (its name when it has none), in menu order. The sound
// server is asked afresh on every call; a failed read lists nothing.
class CoreAudioMicrophoneListing final : public MicrophoneDeviceListing {
public:
    explicit CoreAudioMicrophoneListing(std::shared_ptr<AudioSystem> audio);

    std::vector<MicrophoneDevice> devices() override;
    // `changed` runs on the observation's own serial queue (never the caller's thread) whenever the
    // server's sources change; it may cancel its own observation but must not release it there.
    std::shared_ptr<MicrophoneChangeObservation> observeChanges(std::function<void()> changed) override;

    // The server's index of the source whose name is `uid`, monitors included; none when there is none
    // or the server cannot be read.
    static std::optional<std::uint32_t> deviceID(AudioSystem& audio, std::string_view uid);

private:
    std::shared_ptr<AudioSystem> audio_;
};

} // namespace lumivane
