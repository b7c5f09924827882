#include "capture/CallRecordingCapture.h"

#include "audio/CaptureError.h"
#include "capture/CallAudioCaptureError.h"
#include "capture/MacOSCallAudioCapture.h"
#include "capture/MacOSMeetingCapture.h"
#include "core/concurrency/Cancellation.h"

#include <thread>

namespace lumivane {

namespace {

// Failures that another path would meet as well.
bool independentOfPath(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const CancellationError&) {
        return true;
    } catch (const CaptureError& capture) {
        switch (capture.kind()) {
        case CaptureError::Case::chunkDirectoryAlreadyExists:
        case CaptureError::Case::finalAudioAlreadyExists:
        case CaptureError::Case::stopAfterFailure:
        case CaptureError::Case::alreadyRecording:
        case CaptureError::Case::microphonePermissionDenied:
            return true;
        default:
            return false;
        }
    } catch (...) {
        return false;
    }
}

} // namespace

CallRecordingCapture::CallRecordingCapture(std::shared_ptr<CallAudioPermission> permission, Log log,
                                           Factory makeTapCapture, Factory makeScreenCapture)
    : permission_(std::move(permission)), makeTapCapture_(std::move(makeTapCapture)),
      makeScreenCapture_(std::move(makeScreenCapture)), log_(std::move(log)) {}

std::unique_ptr<CallRecordingCapture> CallRecordingCapture::makeSystem(std::shared_ptr<CallAudioPermission> permission,
                                                                       std::shared_ptr<AudioSystem> audio, Log log) {
    return std::make_unique<CallRecordingCapture>(
        std::move(permission), log,
        [audio, log] { return std::make_shared<MacOSCallAudioCapture>(audio, log); },
        [audio] { return std::make_shared<MacOSMeetingCapture>(audio); });
}

CallRecordingCapture::~CallRecordingCapture() {
    actor_->sync([this] { *alive_ = false; });
    actor_->shutdown();
}

std::optional<CallAudioPath> CallRecordingCapture::path() {
    return actor_->sync([this] { return path_; });
}

void CallRecordingCapture::setOnCallAudioBlocked(std::function<void()> handler) {
    actor_->sync([&] { onCallAudioBlocked_ = std::move(handler); });
}

bool CallRecordingCapture::isRecording() {
    auto backend = actor_->sync([this] { return active_; });
    return backend ? backend->isRecording() : false;
}

Instant CallRecordingCapture::start(const std::filesystem::path& microphoneURL, const std::filesystem::path& systemURL,
                                    const std::optional<std::string>& microphoneDeviceUID,
                                    std::shared_ptr<AudioLevelMeter> levelMeter, InterruptionHandler onInterruption) {
    return actor_->sync([&]() -> Instant {
        if (active_) throw CaptureError::simple(CaptureError::Case::alreadyRecording);
        const bool preferScreen = permission_->systemAudioState() == CallAudioPermission::SystemAudioState::notAllowed &&
                                  permission_->screenRecordingAllowed();
        const std::vector<CallAudioPath> paths =
            preferScreen ? std::vector{CallAudioPath::screenCaptureKit, CallAudioPath::processTap}
                         : std::vector{CallAudioPath::processTap, CallAudioPath::screenCaptureKit};
        for (std::size_t i = 0; i < paths.size(); ++i) {
            const auto path = paths[i];
            auto backend = path == CallAudioPath::screenCaptureKit ? makeScreenCapture_() : makeTapCapture_();
            try {
                const auto startedAt =
                    backend->start(microphoneURL, systemURL, microphoneDeviceUID, levelMeter, onInterruption);
                active_ = backend;
                path_ = path;
                if (log_) {
                    log_("call recording started: path=" + std::string(rawValue(path)) +
                         (i == 0 ? "" : " fallback=true"));
                }
                if (path == CallAudioPath::processTap) checkPermissionInTheCall(backend);
                return startedAt;
            } catch (...) {
                const auto error = std::current_exception();
                if (independentOfPath(error)) throw;
                if (backend->isRecording()) {
                    // Nothing else could stop this capture: keep it so stop() can be tried again.
                    active_ = backend;
                    path_ = path;
                    throw;
                }
                if (log_) {
                    log_("call recording could not start on path=" + std::string(rawValue(path)) +
                         ": reason=" + captureLogCode(error));
                }
                if (i + 1 == paths.size()) throw;
            }
        }
        throw CaptureError::simple(CaptureError::Case::notRecording); // not reached: the list is never empty
    });
}

void CallRecordingCapture::checkPermissionInTheCall(std::shared_ptr<CallCaptureBackend> backend) {
    std::weak_ptr<bool> alive = alive_;
    std::weak_ptr<SerialExecutor> actor = actor_;
    auto permission = permission_;
    std::thread([this, alive, actor, permission, backend] {
        const auto answer = permission->checkAtCallStart();
        const auto executor = actor.lock();
        if (!executor) return;
        executor->post([this, alive, answer, permission, backend] {
            const auto living = alive.lock();
            if (!living || !*living) return;
            if (!answer) {
                if (permission->systemAudioState() == CallAudioPermission::SystemAudioState::notAllowed &&
                    !permission->screenRecordingAllowed()) {
                    reportCallAudioBlocked(backend);
                }
                return;
            }
            permissionChecked(*answer, backend);
        });
    }).detach();
}

void CallRecordingCapture::permissionChecked(bool heard, const std::shared_ptr<CallCaptureBackend>& backend) {
    if (heard || active_ != backend || path_ != CallAudioPath::processTap) return;
    if (permission_->screenRecordingAllowed()) {
        if (log_) log_("call audio tap not allowed: moving the call audio to ScreenCaptureKit");
        backend->switchCallAudioToFallback("notAllowed");
    } else {
        if (log_) log_("call audio tap not allowed and no fallback allowed: the call audio track stays silent");
        if (onCallAudioBlocked_) onCallAudioBlocked_();
    }
}

void CallRecordingCapture::reportCallAudioBlocked(const std::shared_ptr<CallCaptureBackend>& backend) {
    if (active_ == backend && path_ == CallAudioPath::processTap && onCallAudioBlocked_) onCallAudioBlocked_();
}

CaptureResult CallRecordingCapture::finish(bool external) {
    return actor_->sync([&]() -> CaptureResult {
        if (!active_) throw CaptureError::simple(CaptureError::Case::notRecording);
        try {
            auto result = external ? active_->finalizeAfterExternalStop() : active_->stop();
            active_.reset();
            path_.reset();
            return result;
        } catch (...) {
            if (!active_->isRecording()) {
                active_.reset();
                path_.reset();
            }
            throw;
        }
    });
}

CaptureResult CallRecordingCapture::stop() { return finish(false); }

CaptureResult CallRecordingCapture::finalizeAfterExternalStop() { return finish(true); }

} // namespace lumivane
