#pragma once

#include "audio/MediaTime.h"
#include "audio/WaveFileSink.h"
#include "capture/CallAudioSource.h"
#include "capture/CallCaptureBackend.h"
#include "capture/CaptureChannels.h"
#include "core/concurrency/SerialExecutor.h"

#include <functional>
#include <memory>
#include <optional>

namespace lumivane {

class MicrophoneOnlyAudioCallback;

// A room recorded through the microphone alone. Both channel files are still written: the system channel
// is silence exactly as long as the microphone channel, so later stages find the usual aligned pair.
// Offers the backend operations without being one (the application drives it directly).
class MacOSMicrophoneOnlyCapture {
public:
    using InterruptionHandler = CallCaptureBackend::InterruptionHandler;
    struct Factories {
        std::function<std::unique_ptr<CallAudioSource>(const std::optional<std::string>& deviceUID)> makeMicrophone;
        std::function<bool()> requestMicrophoneAccess;
    };
    static Factories systemFactories(std::shared_ptr<AudioSystem> audio);

    explicit MacOSMicrophoneOnlyCapture(std::shared_ptr<AudioSystem> audio);
    explicit MacOSMicrophoneOnlyCapture(Factories factories);
    ~MacOSMicrophoneOnlyCapture();

    bool isRecording();
    Instant start(const std::filesystem::path& microphoneURL, const std::filesystem::path& systemURL,
                  const std::optional<std::string>& microphoneDeviceUID, std::shared_ptr<AudioLevelMeter> levelMeter,
                  InterruptionHandler onInterruption);
    CaptureResult stop();
    CaptureResult finalizeAfterExternalStop();
    CaptureResult record(double duration, const std::filesystem::path& microphoneURL,
                         const std::filesystem::path& systemURL);

private:
    enum class Lifecycle { idle, starting, recording, stopping };
    CaptureResult finishCapture();

    Factories factories_;
    std::shared_ptr<MicrophoneOnlyAudioCallback> callback_;
    Lifecycle lifecycle_ = Lifecycle::idle;
    std::unique_ptr<CallAudioSource> microphone_;
    std::optional<CaptureSession> session_;
    SerialExecutor actor_{"capture.microphone-only.session"};
};

// Receives the microphone's buffers: appends them and pads the silent system channel to the same length.
class MicrophoneOnlyAudioCallback {
public:
    ~MicrophoneOnlyAudioCallback();

    SerialExecutor captureQueue{"capture.microphone-only"};
    CaptureChannels channels;

    void prepare(const std::filesystem::path& microphoneURL, const std::filesystem::path& systemURL,
                 const std::shared_ptr<AudioLevelMeter>& levelMeter);
    void deliver(const CapturedAudio& audio);
    void cancelPreparationIfEmpty();
    // Refuses a recording without microphone audio (microphoneCaptureProducedNoAudio) and leaves nothing.
    std::pair<std::int64_t, std::int64_t> finish();
};

namespace MicrophoneOnlyCaptureSelfTestSupport {
// Proves that a capture which received no microphone audio is refused and leaves nothing in `folder`.
bool rejectsZeroBufferCapture(const std::filesystem::path& folder);
} // namespace MicrophoneOnlyCaptureSelfTestSupport

} // namespace lumivane
