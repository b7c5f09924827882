#pragma once

#include "platform/audio/AudioSystem.h"

#include <functional>
#include <memory>
#include <mutex>

namespace lumivane {

// The application's way to the sound server. It connects on first use rather than at launch, so the
// application starts on a desktop whose sound server is not up yet, and it connects again after the
// server went away (a restarted PipeWire or PulseAudio), so the next recording finds the new one.
// Until a server answers, each call throws the connection's AudioSystemError.
class SoundServerConnection final : public AudioSystem {
public:
    using Connect = std::function<std::shared_ptr<AudioSystem>()>;

    // `connect` makes a connected audio system or throws; the system's own by default.
    explicit SoundServerConnection(Connect connect = {});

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

private:
    std::shared_ptr<AudioSystem> current();
    template <typename F> auto withServer(F&& call);

    Connect connect_;
    std::mutex lock_;
    std::shared_ptr<AudioSystem> system_;
};

} // namespace lumivane
