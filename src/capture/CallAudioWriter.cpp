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
    channels_.prepare(microphoneURL, systemURL, levelMeter);
    systemFollowsMicrophone_ = false;
}

void CallAudioWriter::setOrigin(const MediaTime& origin) { channels_.setOrigin(origin); }

void CallAudioWriter::installInterruptionHandler(InterruptionHandler handler) {
    channels_.setInterruptionHandler(std::move(handler));
}

void CallAudioWriter::removeInterruptionHandler() { channels_.setInterruptionHandler(nullptr); }

std::optional<CaptureInterruption> CallAudioWriter::reportedInterruption() { return channels_.reportedInterruption(); }

void CallAudioWriter::writeSystem(const CapturedAudio& audio) {
    const auto sinks = channels_.current();
    if (!sinks.system || !sinks.origin) return;
    try {
        sinks.system->appendPCM(pcmBufferFrom(audio.buffer), MediaTime::fromSeconds(audio.presentationTime),
                                *sinks.origin);
    } catch (...) {
        record(std::current_exception(), CaptureInterruption::writerFailed);
    }
}

void CallAudioWriter::writeMicrophone(const CapturedAudio& audio) {
    const auto sinks = channels_.current();
    if (!sinks.microphone || !sinks.origin) return;
    try {
        sinks.microphone->appendPCM(pcmBufferFrom(audio.buffer), MediaTime::fromSeconds(audio.presentationTime),
                                    *sinks.origin);
    } catch (...) {
        record(std::current_exception(), CaptureInterruption::writerFailed);
    }
    if (systemFollowsMicrophone_ && sinks.system) {
        const auto target = sinks.microphone->framesWritten();
        systemQueue_.post([this, system = sinks.system, target] {
            try {
                system->padWithSilence(target);
            } catch (...) {
                record(std::current_exception(), CaptureInterruption::writerFailed);
            }
        });
    }
}

void CallAudioWriter::record(std::exception_ptr error, CaptureInterruption interruption) {
    channels_.record(std::move(error), interruption);
}

void CallAudioWriter::drain() {
    if (!microphoneQueue_.isCurrent()) microphoneQueue_.sync([] {});
    if (!systemQueue_.isCurrent()) systemQueue_.sync([] {});
}

void CallAudioWriter::followMicrophoneWithSilence() {
    if (!systemQueue_.isCurrent()) systemQueue_.sync([] {});
    systemFollowsMicrophone_ = true;
}

void CallAudioWriter::cancelPreparationIfEmpty() {
    drain();
    channels_.discardIfEmpty();
}

std::pair<std::int64_t, std::int64_t> CallAudioWriter::finish() {
    drain();
    auto [microphone, system, firstError] = channels_.take();
    systemFollowsMicrophone_ = false;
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
