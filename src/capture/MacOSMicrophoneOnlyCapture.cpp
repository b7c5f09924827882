#include "capture/MacOSMicrophoneOnlyCapture.h"

#include "audio/CaptureError.h"
#include "audio/WaveFileSink.h"
#include "capture/CallAudioWriter.h"
#include "capture/MicrophoneCaptureSource.h"
#include "core/concurrency/SystemClock.h"

namespace lumivane {

MicrophoneOnlyAudioCallback::~MicrophoneOnlyAudioCallback() { captureQueue.shutdown(); }

void MicrophoneOnlyAudioCallback::prepare(const std::filesystem::path& microphoneURL,
                                          const std::filesystem::path& systemURL,
                                          const std::shared_ptr<AudioLevelMeter>& levelMeter) {
    // The system channel is silence: nothing of it belongs on the level meter.
    channels.prepare(microphoneURL, systemURL, levelMeter, /*meterSystem=*/false);
}

void MicrophoneOnlyAudioCallback::deliver(const CapturedAudio& audio) {
    const auto sinks = channels.current();
    if (!sinks.origin || !sinks.microphone || !sinks.system) return;
    try {
        sinks.microphone->appendPCM(pcmBufferFrom(audio.buffer), MediaTime::fromSeconds(audio.presentationTime),
                                    *sinks.origin);
        sinks.system->padWithSilence(sinks.microphone->framesWritten());
    } catch (...) {
        channels.record(std::current_exception(), CaptureInterruption::writerFailed);
    }
}

void MicrophoneOnlyAudioCallback::cancelPreparationIfEmpty() {
    if (!captureQueue.isCurrent()) captureQueue.sync([] {});
    channels.discardIfEmpty();
}

std::pair<std::int64_t, std::int64_t> MicrophoneOnlyAudioCallback::finish() {
    captureQueue.sync([this] {
        const auto sinks = channels.current();
        if (sinks.microphone && sinks.system && sinks.microphone->framesWritten() >= 1) {
            try {
                sinks.system->padWithSilence(sinks.microphone->framesWritten());
            } catch (...) {
                channels.record(std::current_exception(), CaptureInterruption::writerFailed);
            }
        }
    });
    auto [microphone, system, held] = channels.take();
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
                [callback](std::exception_ptr error) { callback->channels.record(error, CaptureInterruption::streamFailed); });
        } catch (...) {
            if (prepared) callback->cancelPreparationIfEmpty();
            lifecycle_ = Lifecycle::idle;
            throw;
        }
        // The origin is taken once the microphone runs; earlier buffers are dropped.
        const auto startedAt = SystemClock::shared().now();
        callback->channels.setOrigin(MediaTime::fromSeconds(hostTimeSeconds()));
        callback_ = callback;
        microphone_ = std::move(microphone);
        session_ = CaptureSession{startedAt, microphoneURL, systemURL};
        lifecycle_ = Lifecycle::recording;
        callback->channels.setInterruptionHandler(std::move(onInterruption));
        return startedAt;
    });
}

CaptureResult MacOSMicrophoneOnlyCapture::finishCapture() {
    if (lifecycle_ != Lifecycle::recording || !callback_ || !session_) {
        throw CaptureError::simple(CaptureError::Case::notRecording);
    }
    lifecycle_ = Lifecycle::stopping;
    if (microphone_) microphone_->stop();
    const auto endedAt = SystemClock::shared().now();
    auto callback = callback_;
    callback->channels.setInterruptionHandler(nullptr);
    const auto session = *session_;
    auto clear = [this] {
        callback_.reset();
        microphone_.reset();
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
    return session.result(endedAt, frames);
}

CaptureResult MacOSMicrophoneOnlyCapture::stop() {
    return actor_.sync([this] { return finishCapture(); });
}

CaptureResult MacOSMicrophoneOnlyCapture::finalizeAfterExternalStop() {
    return actor_.sync([this] {
        if (!callback_ || !callback_->channels.reportedInterruption()) {
            throw CaptureError::simple(CaptureError::Case::externalStopNotConfirmed);
        }
        return finishCapture();
    });
}

CaptureResult MacOSMicrophoneOnlyCapture::record(double duration, const std::filesystem::path& microphoneURL,
                                                 const std::filesystem::path& systemURL) {
    if (!(duration > 0)) throw CaptureError::invalidDuration(duration);
    const auto interruption = waitForInterruption(duration, [&](CaptureChannels::InterruptionHandler handler) {
        start(microphoneURL, systemURL, std::nullopt, nullptr, std::move(handler));
    });
    return interruption ? finalizeAfterExternalStop() : stop();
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
