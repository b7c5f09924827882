#pragma once

#include "audio/AudioLevelMeter.h"
#include "audio/CaptureResult.h"
#include "audio/MediaTime.h"
#include "audio/WaveFileSink.h"
#include "capture/CallAudioSource.h"
#include "capture/CaptureChannels.h"
#include "core/concurrency/SerialExecutor.h"

#include <atomic>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

namespace lumivane {

// Turns a captured piece of audio into what the channel writer takes.
PCMBuffer pcmBufferFrom(const CapturedPcm& pcm);

// The two channel writers of a call recording, each source delivering on its own queue.
class CallAudioWriter {
public:
    using InterruptionHandler = CaptureChannels::InterruptionHandler;

    CallAudioWriter();
    ~CallAudioWriter();

    Executor& microphoneQueue() { return microphoneQueue_; }
    Executor& systemQueue() { return systemQueue_; }

    void prepare(const std::filesystem::path& microphoneURL, const std::filesystem::path& systemURL,
                 const std::shared_ptr<AudioLevelMeter>& levelMeter);
    void setOrigin(const MediaTime& origin);
    // Installs the caller's handler; an interruption reported before is delivered now, once.
    void installInterruptionHandler(InterruptionHandler handler);
    void removeInterruptionHandler();
    std::optional<CaptureInterruption> reportedInterruption();

    void writeMicrophone(const CapturedAudio& audio);
    void writeSystem(const CapturedAudio& audio);
    void record(std::exception_ptr error, CaptureInterruption interruption);
    // From now on the call channel is filled with silence up to the microphone channel.
    void followMicrophoneWithSilence();
    void cancelPreparationIfEmpty();
    // Both channels padded to one length and finished: (microphone frames, system frames).
    std::pair<std::int64_t, std::int64_t> finish();

private:
    void drain();

    SerialExecutor microphoneQueue_{"capture.call.microphone"};
    SerialExecutor systemQueue_{"capture.call.system"};
    CaptureChannels channels_;
    std::atomic<bool> systemFollowsMicrophone_ = false;
};

} // namespace lumivane
