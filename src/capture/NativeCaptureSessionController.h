#pragma once

#include "capture/CallAudioPermission.h"
#include "capture/CallCaptureBackend.h"
#include "capture/MeetingCaptureSessionControlling.h"
#include "core/concurrency/SerialExecutor.h"
#include "platform/audio/AudioSystem.h"

#include <functional>
#include <memory>
#include <mutex>

namespace lumivane {

// The application's recording session on the sound server: a call recording (the microphone and the
// call's audio, with its fallback paths) for a conversation, the microphone alone with a silent second
// channel for a meeting in the room. A capture that ends by itself is finalised here and reported.
class NativeCaptureSessionController final : public MeetingCaptureSessionControlling {
public:
    using Log = std::function<void(const std::string&)>;
    // Makes the backend of one session; the defaults are the sound server's.
    using BackendFactory = std::function<std::shared_ptr<CallCaptureBackend>(MeetingCaptureMode mode)>;

    NativeCaptureSessionController(std::shared_ptr<AudioSystem> audio, std::shared_ptr<CallAudioPermission> permission,
                                   Log log = {});
    explicit NativeCaptureSessionController(BackendFactory makeBackend);
    ~NativeCaptureSessionController() override;

    Instant start(const std::filesystem::path& microphoneURL, const std::filesystem::path& systemURL,
                  MeetingCaptureMode mode) override;
    CaptureResult stop() override;
    bool hasActiveSession() const override;

    // The sound server has no permission prompt: the microphone counts as allowed when the server answers
    // and offers at least one input that is not a sink's monitor.
    static bool microphoneIsAvailable(AudioSystem& audio);

private:
    void interrupted(const std::shared_ptr<CallCaptureBackend>& backend);

    BackendFactory makeBackend_;
    mutable std::mutex mutex_;
    std::shared_ptr<CallCaptureBackend> session_;
    // Finalises captures that ended by themselves, off the sources' own threads.
    std::unique_ptr<SerialExecutor> endings_ = std::make_unique<SerialExecutor>("capture.session-endings");
};

} // namespace lumivane
