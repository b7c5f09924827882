#pragma once

#include "capture/CallAudioSource.h"
#include "capture/CallCaptureBackend.h"
#include "capture/CaptureChannels.h"
#include "core/concurrency/SerialExecutor.h"

#include <functional>
#include <memory>
#include <optional>

namespace lumivane {

// The whole-system path: the microphone and everything the default output plays (its monitor), each
// through its own channel writer on one timeline. Used when the tap is known not to work.
class MacOSMeetingCapture final : public CallCaptureBackend {
public:
    struct Factories {
        std::function<std::unique_ptr<CallAudioSource>(const std::optional<std::string>& deviceUID)> makeMicrophone;
        std::function<std::unique_ptr<CallAudioSource>()> makeSystemAudio;
        std::function<bool()> requestMicrophoneAccess;
    };
    static Factories systemFactories(std::shared_ptr<AudioSystem> audio);

    explicit MacOSMeetingCapture(std::shared_ptr<AudioSystem> audio);
    explicit MacOSMeetingCapture(Factories factories);
    ~MacOSMeetingCapture() override;

    bool isRecording() override;
    Instant start(const std::filesystem::path& microphoneURL, const std::filesystem::path& systemURL,
                  const std::optional<std::string>& microphoneDeviceUID, std::shared_ptr<AudioLevelMeter> levelMeter,
                  InterruptionHandler onInterruption) override;
    CaptureResult stop() override;
    CaptureResult finalizeAfterExternalStop() override;
    // A fixed-length recording: ends after `duration` seconds, or earlier when the capture ends by itself.
    CaptureResult record(double duration, const std::filesystem::path& microphoneURL,
                         const std::filesystem::path& systemURL);

    class AudioCallback;

private:
    enum class Lifecycle { idle, starting, recording, stopping };
    CaptureResult finishCapture(bool stoppingStream);

    Factories factories_;
    std::shared_ptr<AudioCallback> callback_;
    Lifecycle lifecycle_ = Lifecycle::idle;
    std::unique_ptr<CallAudioSource> microphone_;
    std::unique_ptr<CallAudioSource> systemAudio_;
    std::optional<CaptureSession> session_;
    SerialExecutor actor_{"capture.meeting"};
};

} // namespace lumivane
