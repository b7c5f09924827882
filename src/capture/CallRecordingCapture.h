#pragma once

#include "capture/CallAudioPermission.h"
#include "capture/CallCaptureBackend.h"
#include "core/concurrency/SerialExecutor.h"

#include <functional>
#include <memory>
#include <optional>

namespace lumivane {

// Chooses where a call's audio comes from (the tap on the call app, or the whole system output), starts
// that path and falls back to the other when it cannot start. After a start on the tap path it proves in
// the background that the tap hears anything; when it does not, the backend moves the call audio to the
// system output mid-call, or, when that path is not allowed either, the call track stays silent and
// `onCallAudioBlocked` is told.
class CallRecordingCapture final : public CallCaptureBackend {
public:
    using Log = std::function<void(const std::string&)>;
    using Factory = std::function<std::shared_ptr<CallCaptureBackend>()>;

    CallRecordingCapture(std::shared_ptr<CallAudioPermission> permission, Log log, Factory makeTapCapture,
                         Factory makeScreenCapture);
    // The application's capture: the tap-path and system-path backends on the sound server.
    static std::unique_ptr<CallRecordingCapture> makeSystem(std::shared_ptr<CallAudioPermission> permission,
                                                            std::shared_ptr<AudioSystem> audio, Log log);
    ~CallRecordingCapture() override;

    std::optional<CallAudioPath> path();
    void setOnCallAudioBlocked(std::function<void()> handler);

    bool isRecording() override;
    Instant start(const std::filesystem::path& microphoneURL, const std::filesystem::path& systemURL,
                  const std::optional<std::string>& microphoneDeviceUID, std::shared_ptr<AudioLevelMeter> levelMeter,
                  InterruptionHandler onInterruption) override;
    CaptureResult stop() override;
    CaptureResult finalizeAfterExternalStop() override;

private:
    CaptureResult finish(bool external);
    void checkPermissionInTheCall(std::shared_ptr<CallCaptureBackend> backend);
    void permissionChecked(bool heard, const std::shared_ptr<CallCaptureBackend>& backend);
    void reportCallAudioBlocked(const std::shared_ptr<CallCaptureBackend>& backend);

    std::shared_ptr<CallAudioPermission> permission_;
    Factory makeTapCapture_;
    Factory makeScreenCapture_;
    Log log_;
    std::shared_ptr<CallCaptureBackend> active_;
    std::optional<CallAudioPath> path_;
    std::function<void()> onCallAudioBlocked_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    std::shared_ptr<SerialExecutor> actor_ = std::make_shared<SerialExecutor>("capture.call-recording");
};

} // namespace lumivane
