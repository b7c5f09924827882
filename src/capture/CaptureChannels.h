#pragma once

#include "audio/AudioLevelMeter.h"
#include "audio/CaptureResult.h"
#include "audio/MediaTime.h"
#include "audio/WaveFileSink.h"
#include "core/base/Instant.h"

#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace lumivane {

// The two channel files of one recording, their shared timeline origin, and the first failure with the
// interruption it reports. Every capture path keeps one. Sources deliver on their own queues; the lock is
// held only to copy or change fields, never while audio is written.
class CaptureChannels {
public:
    using InterruptionHandler = std::function<void(CaptureInterruption)>;

    struct Sinks {
        std::shared_ptr<WaveFileSink> microphone;
        std::shared_ptr<WaveFileSink> system;
        std::optional<MediaTime> origin;
    };
    struct Handover {
        std::shared_ptr<WaveFileSink> microphone;
        std::shared_ptr<WaveFileSink> system;
        std::exception_ptr firstError;
    };

    // Opens both channel files and forgets any earlier failure. The system channel feeds the level meter
    // only when `meterSystem`. When the second file cannot be opened the first is removed again.
    void prepare(const std::filesystem::path& microphoneURL, const std::filesystem::path& systemURL,
                 const std::shared_ptr<AudioLevelMeter>& levelMeter, bool meterSystem = true);
    void setOrigin(const MediaTime& origin);
    Sinks current();

    // Keeps the first failure only; its interruption reaches the handler once.
    void record(std::exception_ptr error, CaptureInterruption interruption);
    // An interruption reported before the handler arrives is delivered now, once. nullptr removes it.
    void setInterruptionHandler(InterruptionHandler handler);
    std::optional<CaptureInterruption> reportedInterruption();

    // Forgets both files, removing each that holds no audio.
    void discardIfEmpty();
    // Hands over both files and the first failure, and starts afresh.
    Handover take();

private:
    std::mutex mutex_;
    Sinks sinks_;
    std::exception_ptr firstError_;
    InterruptionHandler handler_;
    std::optional<CaptureInterruption> reported_;
    bool delivered_ = false;
};

// What a running recording was started with; its result is made from it when it ends.
struct CaptureSession {
    Instant startedAt;
    std::filesystem::path microphoneURL;
    std::filesystem::path systemURL;

    CaptureResult result(Instant endedAt, std::pair<std::int64_t, std::int64_t> frames) const {
        return CaptureResult(startedAt, endedAt, microphoneURL, systemURL, frames.first, frames.second);
    }
};

// Starts a recording with `start`, handing it an interruption handler, and waits up to `seconds` for an
// interruption. Returns the interruption, or nothing when the time ran out first.
std::optional<CaptureInterruption> waitForInterruption(
    double seconds, const std::function<void(CaptureChannels::InterruptionHandler)>& start);

} // namespace lumivane
