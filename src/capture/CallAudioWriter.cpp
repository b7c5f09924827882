#include "capture/CallAudioWriter.h"

#include "audio/CaptureError.h"

#include <algorithm>
#include <cstring>

namespace lumivane {

PCMBuffer pcmBufferFrom(const CapturedPcm& pcm) {
    const auto format = AudioFormat::make(pcm.sampleRate, int(pcm.channels), AudioSampleType::int16, true);
    if (!format) throw CaptureError::simple(CaptureError::Case::cannotCreateAudioFormat);
    auto buffer = PCMBuffer::make(*format, std::max<std::int64_t>(pcm.frames(), 1));
    if (!buffer) throw CaptureError::simple(CaptureError::Case::cannotCreateAudioBuffer);
    std::memcpy(buffer->plane(0), pcm.samples.data(), pcm.samples.size() * sizeof(std::int16_t));
    buffer->setFrameLength(pcm.frames());
    return std::move(*buffer);
}

CallAudioWriter::CallAudioWriter() = default;

CallAudioWriter::~CallAudioWriter() {
    microphoneQueue_.shutdown();
    systemQueue_.shutdown();
}

void CallAudioWriter::prepare(const std::filesystem::path& microphoneURL, const std::filesystem::path& systemURL,
                              const std::shared_ptr<AudioLevelMeter>& levelMeter) {
    if (levelMeter) levelMeter->reset();
    auto microphone = std::make_shared<WaveFileSink>(microphoneURL, 16000.0, 5.0, levelMeter, AudioLevelChannel::microphone);
    std::shared_ptr<WaveFileSink> system;
    try {
        system = std::make_shared<WaveFileSink>(systemURL, 16000.0, 5.0, levelMeter, AudioLevelChannel::system);
    } catch (...) {
        microphone->discardIfEmpty();
        throw;
    }
    std::lock_guard lock(mutex_);
    microphoneSink_ = std::move(microphone);
    systemSink_ = std::move(system);
    origin_.reset();
    firstError_ = nullptr;
    interruptionHandler_ = nullptr;
    reportedInterruption_.reset();
    interruptionDelivered_ = false;
    systemFollowsMicrophone_ = false;
}

void CallAudioWriter::setOrigin(const MediaTime& origin) {
    std::lock_guard lock(mutex_);
    origin_ = origin;
}

void CallAudioWriter::installInterruptionHandler(InterruptionHandler handler) {
    std::optional<CaptureInterruption> deliverNow;
    {
        std::lock_guard lock(mutex_);
        interruptionHandler_ = handler;
        if (handler && reportedInterruption_ && !interruptionDelivered_) {
            interruptionDelivered_ = true;
            deliverNow = reportedInterruption_;
        }
    }
    if (deliverNow) handler(*deliverNow);
}

void CallAudioWriter::removeInterruptionHandler() {
    std::lock_guard lock(mutex_);
    interruptionHandler_ = nullptr;
}

std::optional<CaptureInterruption> CallAudioWriter::reportedInterruption() {
    std::lock_guard lock(mutex_);
    return reportedInterruption_;
}

void CallAudioWriter::writeSystem(const CapturedAudio& audio) {
    std::shared_ptr<WaveFileSink> sink;
    std::optional<MediaTime> origin;
    {
        std::lock_guard lock(mutex_);
        sink = systemSink_;
        origin = origin_;
    }
    if (!sink || !origin) return;
    try {
        sink->appendPCM(pcmBufferFrom(audio.buffer), MediaTime::fromSeconds(audio.presentationTime), *origin);
    } catch (...) {
        record(std::current_exception(), CaptureInterruption::writerFailed);
    }
}

void CallAudioWriter::writeMicrophone(const CapturedAudio& audio) {
    std::shared_ptr<WaveFileSink> microphone;
    std::shared_ptr<WaveFileSink> system;
    std::optional<MediaTime> origin;
    bool follow = false;
    {
        std::lock_guard lock(mutex_);
        microphone = microphoneSink_;
        system = systemSink_;
        origin = origin_;
        follow = systemFollowsMicrophone_;
    }
    if (!microphone || !origin) return;
    try {
        microphone->appendPCM(pcmBufferFrom(audio.buffer), MediaTime::fromSeconds(audio.presentationTime), *origin);
    } catch (...) {
        record(std::current_exception(), CaptureInterruption::writerFailed);
    }
    if (follow && system) {
        const auto target = microphone->framesWritten();
        systemQueue_.post([this, system, target] {
            try {
                system->padWithSilence(target);
            } catch (...) {
                record(std::current_exception(), CaptureInterruption::writerFailed);
            }
        });
    }
}

void CallAudioWriter::record(std::exception_ptr error, CaptureInterruption interruption) {
    InterruptionHandler handler;
    {
        std::lock_guard lock(mutex_);
        if (firstError_) return;
        firstError_ = error;
        if (!reportedInterruption_) reportedInterruption_ = interruption;
        if (!interruptionDelivered_ && interruptionHandler_) {
            interruptionDelivered_ = true;
            handler = interruptionHandler_;
        }
    }
    if (handler) handler(interruption);
}

void CallAudioWriter::drain() {
    if (!microphoneQueue_.isCurrent()) microphoneQueue_.sync([] {});
    if (!systemQueue_.isCurrent()) systemQueue_.sync([] {});
}

void CallAudioWriter::followMicrophoneWithSilence() {
    if (!systemQueue_.isCurrent()) systemQueue_.sync([] {});
    std::lock_guard lock(mutex_);
    systemFollowsMicrophone_ = true;
}

void CallAudioWriter::cancelPreparationIfEmpty() {
    drain();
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

std::pair<std::int64_t, std::int64_t> CallAudioWriter::finish() {
    drain();
    std::shared_ptr<WaveFileSink> microphone;
    std::shared_ptr<WaveFileSink> system;
    std::exception_ptr firstError;
    {
        std::lock_guard lock(mutex_);
        microphone = std::move(microphoneSink_);
        system = std::move(systemSink_);
        firstError = firstError_;
        origin_.reset();
        firstError_ = nullptr;
        interruptionHandler_ = nullptr;
        reportedInterruption_.reset();
        interruptionDelivered_ = false;
        systemFollowsMicrophone_ = false;
    }
    std::exception_ptr fillError;
    if (microphone && system) {
        const auto target = std::max(microphone->framesWritten(), system->framesWritten());
        try {
            if (microphone->framesWritten() > 0) microphone->padWithSilence(target);
            if (target >= 1) system->padWithSilence(target);
        } catch (...) {
            fillError = std::current_exception();
        }
    }
    std::int64_t microphoneFrames = 0;
    std::int64_t systemFrames = 0;
    std::exception_ptr microphoneError;
    std::exception_ptr systemError;
    if (microphone) {
        try {
            microphoneFrames = microphone->finish();
        } catch (...) {
            microphoneError = std::current_exception();
        }
    }
    if (system) {
        try {
            systemFrames = system->finish();
        } catch (...) {
            systemError = std::current_exception();
        }
    }
    for (const auto& error : {firstError, fillError, microphoneError, systemError}) {
        if (error) std::rethrow_exception(error);
    }
    return {microphoneFrames, systemFrames};
}

} // namespace lumivane
