#include "capture/MacOSMeetingCapture.h"

#include "audio/CaptureError.h"
#include "audio/WaveFileSink.h"
#include "capture/CallAudioWriter.h"
#include "capture/CaptureChannels.h"
#include "capture/MicrophoneCaptureSource.h"
#include "capture/ScreenCaptureAudioSource.h"
#include "core/concurrency/SystemClock.h"

namespace lumivane {

// The two channel files of one recording, each fed on its own queue.
class MacOSMeetingCapture::AudioCallback {
public:
    ~AudioCallback() {
        microphoneQueue.shutdown();
        systemQueue.shutdown();
    }

    SerialExecutor microphoneQueue{"capture.microphone"};
    SerialExecutor systemQueue{"capture.system"};
    CaptureChannels channels;

    void write(bool microphone, const CapturedAudio& audio) {
        const auto sinks = channels.current();
        if (!sinks.origin) {
            channels.record(std::make_exception_ptr(CaptureError::simple(CaptureError::Case::timelineNotStarted)),
                            CaptureInterruption::writerFailed);
            return;
        }
        const auto& sink = microphone ? sinks.microphone : sinks.system;
        if (!sink) return;
        try {
            sink->appendPCM(pcmBufferFrom(audio.buffer), MediaTime::fromSeconds(audio.presentationTime), *sinks.origin);
        } catch (...) {
            channels.record(std::current_exception(), CaptureInterruption::writerFailed);
        }
    }

    void drain() {
        microphoneQueue.sync([] {});
        systemQueue.sync([] {});
    }

    void cancelPreparationIfEmpty() {
        drain();
        channels.discardIfEmpty();
    }

    std::pair<std::int64_t, std::int64_t> finish() {
        drain();
        auto [microphone, system, held] = channels.take();
        std::int64_t microphoneFrames = 0;
        std::int64_t systemFrames = 0;
        if (microphone) {
            try {
                microphoneFrames = microphone->finish();
            } catch (...) {
                if (!held) held = std::current_exception();
                microphoneFrames = 0;
            }
        }
        if (system) {
            try {
                systemFrames = system->finish();
            } catch (...) {
                if (held) std::rethrow_exception(held);
                throw;
            }
        }
        if (held) std::rethrow_exception(held);
        return {microphoneFrames, systemFrames};
    }
};

MacOSMeetingCapture::Factories MacOSMeetingCapture::systemFactories(std::shared_ptr<AudioSystem> audio) {
    Factories factories;
    factories.makeMicrophone = [audio](const std::optional<std::string>& uid) -> std::unique_ptr<CallAudioSource> {
        return std::make_unique<MicrophoneCaptureSource>(audio, uid);
    };
    factories.makeSystemAudio = [audio]() -> std::unique_ptr<CallAudioSource> {
        return std::make_unique<ScreenCaptureAudioSource>(audio);
    };
    factories.requestMicrophoneAccess = [] { return true; };
    return factories;
}

MacOSMeetingCapture::MacOSMeetingCapture(std::shared_ptr<AudioSystem> audio)
    : MacOSMeetingCapture(systemFactories(std::move(audio))) {}

MacOSMeetingCapture::MacOSMeetingCapture(Factories factories) : factories_(std::move(factories)) {}

MacOSMeetingCapture::~MacOSMeetingCapture() {
    actor_.sync([this] {
        if (microphone_) microphone_->stop();
        if (systemAudio_) systemAudio_->stop();
    });
    actor_.shutdown();
}

bool MacOSMeetingCapture::isRecording() {
    return actor_.sync([this] { return lifecycle_ == Lifecycle::recording; });
}

Instant MacOSMeetingCapture::start(const std::filesystem::path& microphoneURL, const std::filesystem::path& systemURL,
                                   const std::optional<std::string>& microphoneDeviceUID,
                                   std::shared_ptr<AudioLevelMeter> levelMeter, InterruptionHandler onInterruption) {
    return actor_.sync([&]() -> Instant {
        if (lifecycle_ != Lifecycle::idle) throw CaptureError::simple(CaptureError::Case::alreadyRecording);
        lifecycle_ = Lifecycle::starting;
        auto callback = std::make_shared<AudioCallback>();
        bool prepared = false;
        std::unique_ptr<CallAudioSource> system;
        std::unique_ptr<CallAudioSource> microphone;
        Instant startedAt;
        try {
            if (!factories_.requestMicrophoneAccess()) {
                throw CaptureError::simple(CaptureError::Case::microphonePermissionDenied);
            }
            callback->channels.prepare(microphoneURL, systemURL, levelMeter);
            prepared = true;
            // An empty device text means no choice.
            const auto uid = microphoneDeviceUID && !microphoneDeviceUID->empty() ? microphoneDeviceUID : std::nullopt;
            callback->channels.setOrigin(MediaTime::fromSeconds(hostTimeSeconds()));
            startedAt = SystemClock::shared().now();
            auto streamEnded = [callback](std::exception_ptr error) {
                callback->channels.record(error, CaptureInterruption::streamFailed);
            };
            system = factories_.makeSystemAudio();
            system->start(callback->systemQueue, [callback](CapturedAudio audio) { callback->write(false, audio); },
                          streamEnded);
            microphone = factories_.makeMicrophone(uid);
            try {
                microphone->start(callback->microphoneQueue,
                                  [callback](CapturedAudio audio) { callback->write(true, audio); }, streamEnded);
            } catch (...) {
                system->stop();
                throw;
            }
        } catch (...) {
            if (prepared) callback->cancelPreparationIfEmpty();
            lifecycle_ = Lifecycle::idle;
            throw;
        }
        callback_ = callback;
        microphone_ = std::move(microphone);
        systemAudio_ = std::move(system);
        session_ = CaptureSession{startedAt, microphoneURL, systemURL};
        lifecycle_ = Lifecycle::recording;
        callback->channels.setInterruptionHandler(std::move(onInterruption));
        return startedAt;
    });
}

CaptureResult MacOSMeetingCapture::finishCapture(bool stoppingStream) {
    if (lifecycle_ != Lifecycle::recording || !callback_ || !session_) {
        throw CaptureError::simple(CaptureError::Case::notRecording);
    }
    lifecycle_ = Lifecycle::stopping;
    (void)stoppingStream; // stopping a source that already ended is harmless, so both paths stop them
    if (microphone_) microphone_->stop();
    if (systemAudio_) systemAudio_->stop();
    auto callback = callback_;
    callback->channels.setInterruptionHandler(nullptr);
    const auto session = *session_;
    auto clear = [this] {
        callback_.reset();
        microphone_.reset();
        systemAudio_.reset();
        session_.reset();
        lifecycle_ = Lifecycle::idle;
    };
    std::pair<std::int64_t, std::int64_t> frames;
    try {
        frames = callback->finish();
    } catch (...) {
        clear();
        throw;
    }
    clear();
    return session.result(SystemClock::shared().now(), frames);
}

CaptureResult MacOSMeetingCapture::stop() {
    return actor_.sync([this] { return finishCapture(true); });
}

CaptureResult MacOSMeetingCapture::finalizeAfterExternalStop() {
    return actor_.sync([this] {
        const auto reported = callback_ ? callback_->channels.reportedInterruption() : std::nullopt;
        if (!reported || *reported == CaptureInterruption::writerFailed) {
            throw CaptureError::simple(CaptureError::Case::externalStopNotConfirmed);
        }
        return finishCapture(false);
    });
}

CaptureResult MacOSMeetingCapture::record(double duration, const std::filesystem::path& microphoneURL,
                                          const std::filesystem::path& systemURL) {
    if (!(duration > 0)) throw CaptureError::invalidDuration(duration);
    const auto interruption = waitForInterruption(duration, [&](CaptureChannels::InterruptionHandler handler) {
        start(microphoneURL, systemURL, std::nullopt, nullptr, std::move(handler));
    });
    if (!interruption || *interruption == CaptureInterruption::writerFailed) return stop();
    return finalizeAfterExternalStop();
}

} // namespace lumivane
