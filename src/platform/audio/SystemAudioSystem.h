#pragma once

#include "platform/audio/AudioSystem.h"

#include <memory>

namespace lumivane {

// The sound server through the PulseAudio client library (threaded main loop). Connects on creation to
// the server the environment names (PULSE_SERVER, else the user's); throws `AudioSystemError` when none
// answers within `connectTimeout`. Every request waits at most `requestTimeout`.
class SystemAudioSystem final : public AudioSystem {
public:
    struct Options {
        std::string applicationName = "Lumivane";
        std::chrono::milliseconds connectTimeout{5000};
        std::chrono::milliseconds requestTimeout{5000};
    };
    SystemAudioSystem() : SystemAudioSystem(Options{}) {}
    explicit SystemAudioSystem(const Options& options);
    ~SystemAudioSystem() override;
    SystemAudioSystem(const SystemAudioSystem&) = delete;
    SystemAudioSystem& operator=(const SystemAudioSystem&) = delete;

    std::vector<AudioSourceInfo> sources() override;
    std::vector<AudioSinkInfo> sinks() override;
    std::vector<AudioClientStream> sinkInputs() override;
    std::vector<AudioClientStream> sourceOutputs() override;
    std::optional<std::string> defaultSinkName() override;
    std::optional<std::string> defaultSourceName() override;
    std::unique_ptr<AudioStream> record(const RecordRequest& request, Executor& delivery, DataHandler onData,
                                        EndHandler onEnded) override;
    std::unique_ptr<AudioStream> playTone(const ToneRequest& request) override;
    std::unique_ptr<AudioObservation> observe(std::function<void(AudioEventKind)> onEvent) override;

    struct Connection;

private:
    std::shared_ptr<Connection> connection_;
};

} // namespace lumivane
