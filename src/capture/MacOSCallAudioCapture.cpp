#include "capture/MacOSCallAudioCapture.h"

#include "audio/CaptureError.h"
#include "capture/CallAudioCaptureError.h"
#include "capture/CoreAudioTapHardware.h"
#include "capture/MicrophoneCaptureSource.h"
#include "capture/ProcessTapAudioSource.h"
#include "capture/ScreenCaptureAudioSource.h"
#include "core/concurrency/SystemClock.h"

#include <chrono>

namespace lumivane {

MacOSCallAudioCapture::Factories MacOSCallAudioCapture::systemFactories(std::shared_ptr<AudioSystem> audio, Log log) {
    Factories factories;
    factories.makeMicrophone = [audio](const std::optional<std::string>& uid) -> std::unique_ptr<CallAudioSource> {
        return std::make_unique<MicrophoneCaptureSource>(audio, uid);
    };
    factories.makeTap = [audio, log]() -> std::unique_ptr<CallAudioSource> {
        return std::make_unique<ProcessTapAudioSource>(std::make_shared<CoreAudioTapHardware>(audio), 3.0, log);
    };
    factories.makeFallback = [audio]() -> std::unique_ptr<CallAudioSource> {
        return std::make_unique<ScreenCaptureAudioSource>(audio);
    };
    factories.requestMicrophoneAccess = [] { return true; };
    return factories;
}

MacOSCallAudioCapture::MacOSCallAudioCapture(std::shared_ptr<AudioSystem> audio, Log log)
    : MacOSCallAudioCapture(systemFactories(std::move(audio), log), log) {}

MacOSCallAudioCapture::MacOSCallAudioCapture(Factories factories, Log log)
    : factories_(std::move(factories)), log_(std::move(log)) {}

MacOSCallAudioCapture::~MacOSCallAudioCapture() {
    actor_.sync([this] {
        *alive_ = false;
        if (microphone_) microphone_->stop();
        if (systemSource_) systemSource_->stop();
    });
    actor_.shutdown();
}

bool MacOSCallAudioCapture::isRecording() {
    return actor_.sync([this] { return lifecycle_ == Lifecycle::recording; });
}

std::optional<CallAudioPath> MacOSCallAudioCapture::systemPath() {
    return actor_.sync([this] { return systemPath_; });
}

CallAudioSource::OnEnded MacOSCallAudioCapture::endHandlerFor(std::int64_t generation) {
    std::weak_ptr<bool> alive = alive_;
    return [this, alive, generation](std::exception_ptr error) {
        const auto lock = alive.lock();
        if (!lock || !*lock) return;
        actor_.post([this, alive, error, generation] {
            const auto still = alive.lock();
            if (still && *still) systemSourceEnded(error, generation);
        });
    };
}

void MacOSCallAudioCapture::writeSystem(const std::shared_ptr<CallAudioWriter>& writer, CapturedAudio audio) {
    writer->writeSystem(audio);
}

Instant MacOSCallAudioCapture::start(const std::filesystem::path& microphoneURL,
                                     const std::filesystem::path& systemURL,
                                     const std::optional<std::string>& microphoneDeviceUID,
                                     std::shared_ptr<AudioLevelMeter> levelMeter, InterruptionHandler onInterruption) {
    return actor_.sync([&]() -> Instant {
        if (lifecycle_ != Lifecycle::idle) throw CaptureError::simple(CaptureError::Case::alreadyRecording);
        lifecycle_ = Lifecycle::starting;
        auto writer = std::make_shared<CallAudioWriter>();
        bool prepared = false;
        std::unique_ptr<CallAudioSource> tap;
        std::unique_ptr<CallAudioSource> microphone;
        try {
            if (!factories_.requestMicrophoneAccess()) {
                throw CaptureError::simple(CaptureError::Case::microphonePermissionDenied);
            }
            writer->prepare(microphoneURL, systemURL, levelMeter);
            prepared = true;

            tap = factories_.makeTap();
            try {
                tap->start(writer->systemQueue(), [writer](CapturedAudio audio) { writer->writeSystem(audio); },
                           endHandlerFor(systemGeneration_));
            } catch (...) {
                throw CallAudioCaptureError::tapUnavailable(logCode(std::current_exception()));
            }

            microphone = factories_.makeMicrophone(microphoneDeviceUID);
            try {
                microphone->start(
                    writer->microphoneQueue(), [writer](CapturedAudio audio) { writer->writeMicrophone(audio); },
                    [writer](std::exception_ptr error) { writer->record(error, CaptureInterruption::streamFailed); });
            } catch (...) {
                tap->stop();
                throw;
            }
        } catch (...) {
            if (prepared) writer->cancelPreparationIfEmpty();
            lifecycle_ = Lifecycle::idle;
            throw;
        }

        // Frame 0 of both files: buffers stamped before this moment are dropped by the writer's origin.
        const auto origin = MediaTime::fromSeconds(hostTimeSeconds());
        const auto startedAt = SystemClock::shared().now();
        writer->setOrigin(origin);

        writer_ = writer;
        microphone_ = std::move(microphone);
        systemSource_ = std::move(tap);
        systemPath_ = CallAudioPath::processTap;
        session_ = CaptureSession{startedAt, microphoneURL, systemURL};
        lifecycle_ = Lifecycle::recording;
        writer->installInterruptionHandler(std::move(onInterruption));
        return startedAt;
    });
}

CaptureResult MacOSCallAudioCapture::stop() {
    return actor_.sync([this] { return finishLocked(); });
}

CaptureResult MacOSCallAudioCapture::finalizeAfterExternalStop() {
    return actor_.sync([this] {
        if (!writer_ || !writer_->reportedInterruption()) {
            throw CaptureError::simple(CaptureError::Case::externalStopNotConfirmed);
        }
        return finishLocked();
    });
}

CaptureResult MacOSCallAudioCapture::finishLocked() {
    if (lifecycle_ != Lifecycle::recording || !writer_ || !session_) {
        throw CaptureError::simple(CaptureError::Case::notRecording);
    }
    lifecycle_ = Lifecycle::stopping;
    ++systemGeneration_; // end reports caused by stopping are ignored
    auto writer = writer_;
    const auto session = *session_;
    auto reset = [this] {
        writer_.reset();
        microphone_.reset();
        systemSource_.reset();
        systemPath_.reset();
        session_.reset();
        lifecycle_ = Lifecycle::idle;
    };
    if (microphone_) microphone_->stop();
    if (systemSource_) systemSource_->stop();
    const auto endedAt = SystemClock::shared().now();
    writer->removeInterruptionHandler();
    try {
        const auto frames = writer->finish();
        reset();
        return session.result(endedAt, frames);
    } catch (...) {
        reset();
        throw;
    }
}

void MacOSCallAudioCapture::switchCallAudioToFallback(const std::string& reason) {
    actor_.sync([&] {
        if (systemPath_ != CallAudioPath::processTap) return;
        systemSourceEnded(std::make_exception_ptr(CallAudioCaptureError::tapUnavailable(reason)), systemGeneration_);
    });
}

void MacOSCallAudioCapture::systemSourceEnded(std::exception_ptr error, std::int64_t generation) {
    if (lifecycle_ != Lifecycle::recording || generation != systemGeneration_ || !systemSource_ || !writer_) return;
    systemGeneration_ = generation + 1;
    const auto endedPath = systemPath_;
    auto ended = std::move(systemSource_);
    systemPath_.reset();
    ended->stop();
    const auto code = logCode(error);

    if (endedPath != CallAudioPath::processTap) {
        writer_->followMicrophoneWithSilence();
        if (log_) {
            log_("call audio fallback stopped: reason=" + code +
                 "; the microphone keeps recording, the call audio track is silent from here");
        }
        return;
    }
    if (log_) log_("call audio tap stopped mid-recording: reason=" + code + "; switching the call audio to ScreenCaptureKit");
    const auto switchStarted = std::chrono::steady_clock::now();
    const auto fallbackGeneration = systemGeneration_;
    auto writer = writer_;
    auto fallback = factories_.makeFallback();
    try {
        fallback->start(writer->systemQueue(), [writer](CapturedAudio audio) { writer->writeSystem(audio); },
                        endHandlerFor(fallbackGeneration));
    } catch (...) {
        writer->followMicrophoneWithSilence();
        if (log_) {
            log_("call audio fallback could not start: reason=" + logCode(std::current_exception()) +
                 "; the microphone keeps recording, the call audio track is silent from here");
        }
        return;
    }
    // The actor runs one operation at a time, so nothing moved on while the fallback started.
    systemSource_ = std::move(fallback);
    systemPath_ = CallAudioPath::screenCaptureKit;
    const auto switchMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - switchStarted).count();
    if (log_) log_("call audio now on ScreenCaptureKit: switchMs=" + std::to_string(switchMs));
}

} // namespace lumivane
