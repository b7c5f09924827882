#pragma once

#include "capture/CallAudioCaptureError.h"
#include "capture/CallAudioPath.h"
#include "capture/CallAudioSource.h"
#include "capture/CallAudioWriter.h"
#include "capture/CallCaptureBackend.h"
#include "capture/CaptureChannels.h"
#include "core/concurrency/SerialExecutor.h"

#include <functional>
#include <memory>
#include <optional>

namespace lumivane {

// The tap-path recording backend: the microphone, and the call's audio through the tap on the call app's
// output. When the tap ends mid-call (or is found not allowed) the call channel moves to the system-audio
// source without stopping the microphone; when that cannot start or ends too, the call channel follows
// the microphone with silence so both files stay aligned.
class MacOSCallAudioCapture final : public CallCaptureBackend {
public:
    using Log = std::function<void(const std::string&)>;
    struct Factories {
        std::function<std::unique_ptr<CallAudioSource>(const std::optional<std::string>& deviceUID)> makeMicrophone;
        std::function<std::unique_ptr<CallAudioSource>()> makeTap;
        std::function<std::unique_ptr<CallAudioSource>()> makeFallback;
        // Desktops have no microphone permission: a reachable source is allowed, so this answers true.
        std::function<bool()> requestMicrophoneAccess;
    };

    static Factories systemFactories(std::shared_ptr<AudioSystem> audio, Log log);

    MacOSCallAudioCapture(std::shared_ptr<AudioSystem> audio, Log log);
    MacOSCallAudioCapture(Factories factories, Log log);
    ~MacOSCallAudioCapture() override;

    bool isRecording() override;
    Instant start(const std::filesystem::path& microphoneURL, const std::filesystem::path& systemURL,
                  const std::optional<std::string>& microphoneDeviceUID, std::shared_ptr<AudioLevelMeter> levelMeter,
                  InterruptionHandler onInterruption) override;
    CaptureResult stop() override;
    CaptureResult finalizeAfterExternalStop() override;
    void switchCallAudioToFallback(const std::string& reason) override;

    std::optional<CallAudioPath> systemPath();
    static std::string logCode(std::exception_ptr error) { return captureLogCode(error); }

private:
    enum class Lifecycle { idle, starting, recording, stopping };

    CaptureResult finishLocked();
    void systemSourceEnded(std::exception_ptr error, std::int64_t generation);
    CallAudioSource::OnEnded endHandlerFor(std::int64_t generation);
    void writeSystem(const std::shared_ptr<CallAudioWriter>& writer, CapturedAudio audio);

    Factories factories_;
    Log log_;
    std::shared_ptr<CallAudioWriter> writer_;
    Lifecycle lifecycle_ = Lifecycle::idle;
    std::unique_ptr<CallAudioSource> microphone_;
    std::unique_ptr<CallAudioSource> systemSource_;
    std::int64_t systemGeneration_ = 0;
    std::optional<CaptureSession> session_;
    std::optional<CallAudioPath> systemPath_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    // The actor: every operation runs here, one at a time. Declared last so it stops first.
    SerialExecutor actor_{"capture.call"};
};

} // namespace lumivane
