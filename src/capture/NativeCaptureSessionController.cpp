#include "capture/NativeCaptureSessionController.h"

#include "audio/CaptureError.h"
#include "capture/CallRecordingCapture.h"
#include "capture/MacOSMicrophoneOnlyCapture.h"

namespace lumivane {

namespace {

// The room recording behind the backend contract the session holds.
class MicrophoneOnlyBackend final : public CallCaptureBackend {
public:
    explicit MicrophoneOnlyBackend(std::shared_ptr<AudioSystem> audio) : capture_(std::move(audio)) {}
    bool isRecording() override { return capture_.isRecording(); }
    Instant start(const std::filesystem::path& microphoneURL, const std::filesystem::path& systemURL,
                  const std::optional<std::string>& microphoneDeviceUID, std::shared_ptr<AudioLevelMeter> levelMeter,
                  InterruptionHandler onInterruption) override {
        return capture_.start(microphoneURL, systemURL, microphoneDeviceUID, std::move(levelMeter),
                              std::move(onInterruption));
    }
    CaptureResult stop() override { return capture_.stop(); }
    CaptureResult finalizeAfterExternalStop() override { return capture_.finalizeAfterExternalStop(); }

private:
    MacOSMicrophoneOnlyCapture capture_;
};

} // namespace

NativeCaptureSessionController::NativeCaptureSessionController(std::shared_ptr<AudioSystem> audio,
                                                               std::shared_ptr<CallAudioPermission> permission,
                                                               Log log)
    : NativeCaptureSessionController([audio, permission, log](MeetingCaptureMode mode)
                                         -> std::shared_ptr<CallCaptureBackend> {
          if (mode == MeetingCaptureMode::inPerson)
              return std::make_shared<MicrophoneOnlyBackend>(audio);
          return std::shared_ptr<CallCaptureBackend>(
              CallRecordingCapture::makeSystem(permission, audio, log ? log : [](const std::string&) {}));
      }) {}

NativeCaptureSessionController::NativeCaptureSessionController(BackendFactory makeBackend)
    : makeBackend_(std::move(makeBackend)) {}

NativeCaptureSessionController::~NativeCaptureSessionController() {
    // The session's streams end first, so no interruption arrives after the queue of endings is gone.
    std::shared_ptr<CallCaptureBackend> session;
    {
        std::lock_guard lock(mutex_);
        session = std::move(session_);
    }
    session.reset();
    endings_.reset();
}

Instant NativeCaptureSessionController::start(const std::filesystem::path& microphoneURL,
                                              const std::filesystem::path& systemURL, MeetingCaptureMode mode) {
    {
        std::lock_guard lock(mutex_);
        if (session_)
            throw CaptureError::simple(CaptureError::Case::alreadyRecording);
    }
    auto backend = makeBackend_(mode);
    std::weak_ptr<CallCaptureBackend> weakBackend = backend;
    const Instant startedAt =
        backend->start(microphoneURL, systemURL, nextMicrophoneDeviceUID(), nullptr, [this, weakBackend](CaptureInterruption) {
            if (auto interruptedBackend = weakBackend.lock())
                endings_->post([this, interruptedBackend] { interrupted(interruptedBackend); });
        });
    std::lock_guard lock(mutex_);
    session_ = std::move(backend);
    return startedAt;
}

CaptureResult NativeCaptureSessionController::stop() {
    std::shared_ptr<CallCaptureBackend> backend;
    {
        std::lock_guard lock(mutex_);
        backend = session_;
    }
    if (!backend)
        throw CaptureError::simple(CaptureError::Case::notRecording);
    try {
        auto result = backend->stop();
        std::lock_guard lock(mutex_);
        if (session_ == backend)
            session_.reset();
        return result;
    } catch (...) {
        // A stream that still runs stays held so that Stop can be asked again; one that is gone is let go.
        if (!backend->isRecording()) {
            std::lock_guard lock(mutex_);
            if (session_ == backend)
                session_.reset();
        }
        throw;
    }
}

bool NativeCaptureSessionController::hasActiveSession() const {
    std::lock_guard lock(mutex_);
    return session_ != nullptr;
}

void NativeCaptureSessionController::interrupted(const std::shared_ptr<CallCaptureBackend>& backend) {
    {
        std::lock_guard lock(mutex_);
        if (session_ != backend)
            return; // stopped meanwhile: the stop reported it
    }
    Ending ending = std::exception_ptr();
    try {
        ending = backend->finalizeAfterExternalStop();
    } catch (...) {
        ending = std::current_exception();
    }
    {
        std::lock_guard lock(mutex_);
        if (session_ != backend)
            return;
        session_.reset();
    }
    if (onUnexpectedEnding)
        onUnexpectedEnding(ending);
}

bool NativeCaptureSessionController::microphoneIsAvailable(AudioSystem& audio) {
    try {
        for (const auto& source : audio.sources()) {
            if (!source.monitorOfSink)
                return true;
        }
    } catch (const std::exception&) {
    }
    return false;
}

} // namespace lumivane
