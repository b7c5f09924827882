#include "capture/MacOSMeetingCapture.h"

#include "audio/CaptureError.h"
#include "audio/WaveFileSink.h"
#include "capture/CallAudioWriter.h"
#include "capture/MicrophoneCaptureSource.h"
#include "capture/ScreenCaptureAudioSource.h"
#include "core/concurrency/SystemClock.h"

#include <condition_variable>

namespace lumivane {

// The two writers, the origin, the first error and the interruption of one recording.
class MacOSMeetingCapture::AudioCallback {
public:
    ~AudioCallback() {
        microphoneQueue.shutdown();
        systemQueue.shutdown();
    }

    SerialExecutor microphoneQueue{"capture.microphone"};
    SerialExecutor systemQueue{"capture.system"};

    void prepare(const std::filesystem::path& microphoneURL, const std::filesystem::path& systemURL,
                 const std::shared_ptr<AudioLevelMeter>& levelMeter) {
        if (levelMeter) levelMeter->reset();
        auto microphone =
            std::make_shared<WaveFileSink>(microphoneURL, 16000, 5, levelMeter, AudioLevelChannel::microphone);
        std::shared_ptr<WaveFileSink> system;
        try {
            system = std::make_shared<WaveFileSink>(systemURL, 16000, 5, levelMeter, AudioLevelChannel::system);
        } catch (...) {
            microphone->discardIfEmpty();
            throw;
        }
        std::lock_guard lock(mutex_);
        microphoneSink_ = microphone;
        systemSink_ = system;
        firstError_ = nullptr;
        origin_.reset();
        handler_ = nullptr;
        reported_.reset();
        delivered_ = false;
    }

    void setOrigin(const MediaTime& origin) {
        std::lock_guard lock(mutex_);
        origin_ = origin;
    }

    void write(bool microphone, const CapturedAudio& audio) {
        std::shared_ptr<WaveFileSink> sink;
        std::optional<MediaTime> origin;
        {
            std::lock_guard lock(mutex_);
            sink = microphone ? microphoneSink_ : systemSink_;
            origin = origin_;
        }
        if (!origin) {
            record(std::make_exception_ptr(CaptureError::simple(CaptureError::Case::timelineNotStarted)),
                   CaptureInterruption::writerFailed);
            return;
        }
        if (!sink) return;
        try {
            sink->appendPCM(pcmBufferFrom(audio.buffer), MediaTime::fromSeconds(audio.presentationTime), *origin);
        } catch (...) {
            record(std::current_exception(), CaptureInterruption::writerFailed);
        }
    }

    void record(std::exception_ptr error, CaptureInterruption interruption) {
        InterruptionHandler handler;
        {
            std::lock_guard lock(mutex_);
            if (firstError_) return;
            firstError_ = error;
            if (!reported_) reported_ = interruption;
            if (!delivered_ && handler_) {
                delivered_ = true;
                handler = handler_;
            }
        }
        if (handler) handler(interruption);
    }

    void setInterruptionHandler(InterruptionHandler handler) {
        std::optional<CaptureInterruption> now;
        {
            std::lock_guard lock(mutex_);
            handler_ = handler;
            if (handler && !delivered_ && reported_) {
                delivered_ = true;
                now = reported_;
            }
        }
        if (now) handler(*now);
    }

    std::optional<CaptureInterruption> reportedInterruption() {
        std::lock_guard lock(mutex_);
        return reported_;
    }

    void cancelPreparationIfEmpty() {
        microphoneQueue.sync([] {});
        systemQueue.sync([] {});
        std::shared_ptr<WaveFileSink> microphone;
        std::shared_ptr<WaveFileSink> system;
        {
            std::lock_guard lock(mutex_);
            microphone = std::move(microphoneSink_);
            system = std::move(systemSink_);
            origin_.reset();
        }
        if (microphone) microphone->discardIfEmpty();
        if (system) system->discardIfEmpty();
    }

    std::pair<std::int64_t, std::int64_t> finish() {
        microphoneQueue.sync([] {});
        systemQueue.sync([] {});
        std::shared_ptr<WaveFileSink> microphone;
        std::shared_ptr<WaveFileSink> system;
        std::exception_ptr held;
        {
            std::lock_guard lock(mutex_);
            microphone = std::move(microphoneSink_);
            system = std::move(systemSink_);
            held = firstError_;
            origin_.reset();
            firstError_ = nullptr;
            handler_ = nullptr;
            reported_.reset();
            delivered_ = false;
        }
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

private:
    std::mutex mutex_;
    std::shared_ptr<WaveFileSink> microphoneSink_;
    std::shared_ptr<WaveFileSink> systemSink_;
    std::exception_ptr firstError_;
    std::optional<MediaTime> origin_;
    InterruptionHandler handler_;
    std::optional<CaptureInterruption> reported_;
    bool delivered_ = false;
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
            callback->prepare(microphoneURL, systemURL, levelMeter);
            prepared = true;
            // An empty device text means no choice.
            const auto uid = microphoneDeviceUID && !microphoneDeviceUID->empty() ? microphoneDeviceUID : std::nullopt;
            callback->setOrigin(MediaTime::fromSeconds(hostTimeSeconds()));
            startedAt = SystemClock::shared().now();
            auto streamEnded = [callback](std::exception_ptr error) {
                callback->record(error, CaptureInterruption::streamFailed);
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
        startedAt_ = startedAt;
        microphoneURL_ = microphoneURL;
        systemURL_ = systemURL;
        lifecycle_ = Lifecycle::recording;
        callback->setInterruptionHandler(std::move(onInterruption));
        return startedAt;
    });
}

CaptureResult MacOSMeetingCapture::finishCapture(bool stoppingStream) {
    if (lifecycle_ != Lifecycle::recording || !callback_ || !startedAt_ || !microphoneURL_ || !systemURL_) {
        throw CaptureError::simple(CaptureError::Case::notRecording);
    }
    lifecycle_ = Lifecycle::stopping;
    (void)stoppingStream; // stopping a source that already ended is harmless, so both paths stop them
    if (microphone_) microphone_->stop();
    if (systemAudio_) systemAudio_->stop();
    auto callback = callback_;
    callback->setInterruptionHandler(nullptr);
    const auto startedAt = *startedAt_;
    const auto microphoneURL = *microphoneURL_;
    const auto systemURL = *systemURL_;
    auto clear = [this] {
        callback_.reset();
        microphone_.reset();
        systemAudio_.reset();
        startedAt_.reset();
        microphoneURL_.reset();
        systemURL_.reset();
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
    return CaptureResult(startedAt, SystemClock::shared().now(), microphoneURL, systemURL, frames.first, frames.second);
}

CaptureResult MacOSMeetingCapture::stop() {
    return actor_.sync([this] { return finishCapture(true); });
}

CaptureResult MacOSMeetingCapture::finalizeAfterExternalStop() {
    return actor_.sync([this] {
        const auto reported = callback_ ? callback_->reportedInterruption() : std::nullopt;
        if (!reported || *reported == CaptureInterruption::writerFailed) {
            throw CaptureError::simple(CaptureError::Case::externalStopNotConfirmed);
        }
        return finishCapture(false);
    });
}

CaptureResult MacOSMeetingCapture::record(double duration, const std::filesystem::path& microphoneURL,
                                          const std::filesystem::path& systemURL) {
    if (!(duration > 0)) throw CaptureError::invalidDuration(duration);
    struct Waiter {
        std::mutex mutex;
        std::condition_variable changed;
        std::optional<CaptureInterruption> interruption;
    };
    auto waiter = std::make_shared<Waiter>();
    start(microphoneURL, systemURL, std::nullopt, nullptr, [waiter](CaptureInterruption interruption) {
        std::lock_guard lock(waiter->mutex);
        waiter->interruption = interruption;
        waiter->changed.notify_all();
    });
    std::optional<CaptureInterruption> interruption;
    {
        std::unique_lock lock(waiter->mutex);
        waiter->changed.wait_for(lock, std::chrono::duration<double>(duration),
                                 [&] { return waiter->interruption.has_value(); });
        interruption = waiter->interruption;
    }
    if (!interruption || *interruption == CaptureInterruption::writerFailed) return stop();
    return finalizeAfterExternalStop();
}

} // namespace lumivane
