#include "capture/MacOSMicrophoneOnlyCapture.h"

#include "audio/CaptureError.h"
#include "audio/WaveFileSink.h"
#include "capture/CallAudioWriter.h"
#include "capture/MicrophoneCaptureSource.h"
#include "core/concurrency/SystemClock.h"

#include <condition_variable>

namespace lumivane {

MicrophoneOnlyAudioCallback::~MicrophoneOnlyAudioCallback() { captureQueue.shutdown(); }

void MicrophoneOnlyAudioCallback::prepare(const std::filesystem::path& microphoneURL,
                                          const std::filesystem::path& systemURL,
                                          const std::shared_ptr<AudioLevelMeter>& levelMeter) {
    if (levelMeter) levelMeter->reset();
    auto microphone = std::make_shared<WaveFileSink>(microphoneURL, 16000, 5, levelMeter, AudioLevelChannel::microphone);
    std::shared_ptr<WaveFileSink> system;
    try {
        system = std::make_shared<WaveFileSink>(systemURL, 16000, 5, nullptr, AudioLevelChannel::system);
    } catch (...) {
        microphone->discardIfEmpty();
        throw;
    }
    std::lock_guard lock(mutex_);
    microphoneSink_ = microphone;
    systemSink_ = system;
    origin_.reset();
    firstError_ = nullptr;
    handler_ = nullptr;
    reported_.reset();
    delivered_ = false;
}

void MicrophoneOnlyAudioCallback::setOrigin(const MediaTime& origin) {
    std::lock_guard lock(mutex_);
    origin_ = origin;
}

void MicrophoneOnlyAudioCallback::setInterruptionHandler(InterruptionHandler handler) {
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

std::optional<CaptureInterruption> MicrophoneOnlyAudioCallback::reportedInterruption() {
    std::lock_guard lock(mutex_);
    return reported_;
}

void MicrophoneOnlyAudioCallback::record(std::exception_ptr error, CaptureInterruption interruption) {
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

void MicrophoneOnlyAudioCallback::deliver(const CapturedAudio& audio) {
    std::shared_ptr<WaveFileSink> microphone;
    std::shared_ptr<WaveFileSink> system;
    std::optional<MediaTime> origin;
    {
        std::lock_guard lock(mutex_);
        microphone = microphoneSink_;
        system = systemSink_;
        origin = origin_;
    }
    if (!origin || !microphone || !system) return;
    try {
        microphone->appendPCM(pcmBufferFrom(audio.buffer), MediaTime::fromSeconds(audio.presentationTime), *origin);
        system->padWithSilence(microphone->framesWritten());
    } catch (...) {
        record(std::current_exception(), CaptureInterruption::writerFailed);
    }
}

void MicrophoneOnlyAudioCallback::cancelPreparationIfEmpty() {
    if (!captureQueue.isCurrent()) captureQueue.sync([] {});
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

std::pair<std::int64_t, std::int64_t> MicrophoneOnlyAudioCallback::finish() {
    captureQueue.sync([this] {
        std::shared_ptr<WaveFileSink> microphone;
        std::shared_ptr<WaveFileSink> system;
        {
            std::lock_guard lock(mutex_);
            microphone = microphoneSink_;
            system = systemSink_;
        }
        if (microphone && system && microphone->framesWritten() >= 1) {
            try {
                system->padWithSilence(microphone->framesWritten());
            } catch (...) {
                record(std::current_exception(), CaptureInterruption::writerFailed);
            }
        }
    });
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
    if (microphone && system && microphone->framesWritten() > 0) {
        std::int64_t microphoneFrames = 0;
        std::int64_t systemFrames = 0;
        try {
            microphoneFrames = microphone->finish();
        } catch (...) {
            if (!held) held = std::current_exception();
        }
        try {
            systemFrames = system->finish();
        } catch (...) {
            if (!held) held = std::current_exception();
        }
        if (held) std::rethrow_exception(held);
        if (microphoneFrames != systemFrames) throw CaptureError::captureChannelsMisaligned(microphoneFrames, systemFrames);
        return {microphoneFrames, systemFrames};
    }
    // No synthetic pair of silent files: the recording is refused and leaves nothing behind.
    if (microphone) microphone->discardIfEmpty();
    if (system) system->discardIfEmpty();
    throw CaptureError::simple(CaptureError::Case::microphoneCaptureProducedNoAudio);
}

MacOSMicrophoneOnlyCapture::Factories MacOSMicrophoneOnlyCapture::systemFactories(std::shared_ptr<AudioSystem> audio) {
    Factories factories;
    factories.makeMicrophone = [audio](const std::optional<std::string>& uid) -> std::unique_ptr<CallAudioSource> {
        return std::make_unique<MicrophoneCaptureSource>(audio, uid);
    };
    factories.requestMicrophoneAccess = [] { return true; };
    return factories;
}

MacOSMicrophoneOnlyCapture::MacOSMicrophoneOnlyCapture(std::shared_ptr<AudioSystem> audio)
    : MacOSMicrophoneOnlyCapture(systemFactories(std::move(audio))) {}

MacOSMicrophoneOnlyCapture::MacOSMicrophoneOnlyCapture(Factories factories) : factories_(std::move(factories)) {}

MacOSMicrophoneOnlyCapture::~MacOSMicrophoneOnlyCapture() {
    actor_.sync([this] {
        if (microphone_) microphone_->stop();
    });
    actor_.shutdown();
}

bool MacOSMicrophoneOnlyCapture::isRecording() {
    return actor_.sync([this] { return lifecycle_ == Lifecycle::recording; });
}

Instant MacOSMicrophoneOnlyCapture::start(const std::filesystem::path& microphoneURL,
                                          const std::filesystem::path& systemURL,
                                          const std::optional<std::string>& microphoneDeviceUID,
                                          std::shared_ptr<AudioLevelMeter> levelMeter,
                                          InterruptionHandler onInterruption) {
    return actor_.sync([&]() -> Instant {
        if (lifecycle_ != Lifecycle::idle) throw CaptureError::simple(CaptureError::Case::alreadyRecording);
        lifecycle_ = Lifecycle::starting;
        auto callback = std::make_shared<MicrophoneOnlyAudioCallback>();
        bool prepared = false;
        std::unique_ptr<CallAudioSource> microphone;
        try {
            if (!factories_.requestMicrophoneAccess()) {
                throw CaptureError::simple(CaptureError::Case::microphonePermissionDenied);
            }
            callback->prepare(microphoneURL, systemURL, levelMeter);
            prepared = true;
            microphone = factories_.makeMicrophone(microphoneDeviceUID);
            microphone->start(
                callback->captureQueue, [callback](CapturedAudio audio) { callback->deliver(audio); },
                [callback](std::exception_ptr error) { callback->record(error, CaptureInterruption::streamFailed); });
        } catch (...) {
            if (prepared) callback->cancelPreparationIfEmpty();
            lifecycle_ = Lifecycle::idle;
            throw;
        }
        // The origin is taken once the microphone runs; earlier buffers are dropped.
        const auto startedAt = SystemClock::shared().now();
        callback->setOrigin(MediaTime::fromSeconds(hostTimeSeconds()));
        callback_ = callback;
        microphone_ = std::move(microphone);
        startedAt_ = startedAt;
        microphoneURL_ = microphoneURL;
        systemURL_ = systemURL;
        lifecycle_ = Lifecycle::recording;
        callback->setInterruptionHandler(std::move(onInterruption));
        return startedAt;
    });
}

CaptureResult MacOSMicrophoneOnlyCapture::finishCapture() {
    if (lifecycle_ != Lifecycle::recording || !callback_ || !startedAt_ || !microphoneURL_ || !systemURL_) {
        throw CaptureError::simple(CaptureError::Case::notRecording);
    }
    lifecycle_ = Lifecycle::stopping;
    if (microphone_) microphone_->stop();
    const auto endedAt = SystemClock::shared().now();
    auto callback = callback_;
    callback->setInterruptionHandler(nullptr);
    const auto startedAt = *startedAt_;
    const auto microphoneURL = *microphoneURL_;
    const auto systemURL = *systemURL_;
    auto clear = [this] {
        callback_.reset();
        microphone_.reset();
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
    return CaptureResult(startedAt, endedAt, microphoneURL, systemURL, frames.first, frames.second);
}

CaptureResult MacOSMicrophoneOnlyCapture::stop() {
    return actor_.sync([this] { return finishCapture(); });
}

CaptureResult MacOSMicrophoneOnlyCapture::finalizeAfterExternalStop() {
    return actor_.sync([this] {
        if (!callback_ || !callback_->reportedInterruption()) {
            throw CaptureError::simple(CaptureError::Case::externalStopNotConfirmed);
        }
        return finishCapture();
    });
}

CaptureResult MacOSMicrophoneOnlyCapture::record(double duration, const std::filesystem::path& microphoneURL,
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
    bool interrupted = false;
    {
        std::unique_lock lock(waiter->mutex);
        interrupted = waiter->changed.wait_for(lock, std::chrono::duration<double>(duration),
                                               [&] { return waiter->interruption.has_value(); });
    }
    return interrupted ? finalizeAfterExternalStop() : stop();
}

namespace MicrophoneOnlyCaptureSelfTestSupport {

bool rejectsZeroBufferCapture(const std::filesystem::path& folder) {
    const auto microphoneURL = folder / "empty-mic.wav";
    const auto systemURL = folder / "empty-system.wav";
    MicrophoneOnlyAudioCallback callback;
    callback.prepare(microphoneURL, systemURL, nullptr);
    try {
        callback.finish();
        return false;
    } catch (const CaptureError& error) {
        if (error.kind() != CaptureError::Case::microphoneCaptureProducedNoAudio) throw;
    }
    auto leftovers = [](const std::filesystem::path& url) {
        std::error_code ignored;
        const auto chunks = WaveFileSink::chunkDirectory(url);
        if (!std::filesystem::is_directory(chunks, ignored)) return false;
        for (const auto& entry : std::filesystem::directory_iterator(chunks, ignored)) {
            auto extension = entry.path().extension().string();
            for (auto& c : extension) c = char(std::tolower(static_cast<unsigned char>(c)));
            if (extension == ".wav") return true;
        }
        return false;
    };
    return !std::filesystem::exists(microphoneURL) && !std::filesystem::exists(systemURL) && !leftovers(microphoneURL) &&
           !leftovers(systemURL);
}

} // namespace MicrophoneOnlyCaptureSelfTestSupport

} // namespace lumivane
