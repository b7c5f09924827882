#pragma once

#include "audio/AudioLevelMeter.h"
#include "audio/CaptureResult.h"
#include "core/base/Instant.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace lumivane {

// The contract of the recording backends: a two-channel recording (microphone and the call's audio)
// into two channel files on one timeline. Every implementation runs its operations one at a time; callers
// block until an operation ends.
class CallCaptureBackend {
public:
    using InterruptionHandler = std::function<void(CaptureInterruption)>;

    virtual ~CallCaptureBackend() = default;

    virtual bool isRecording() = 0;
    // Starts both channels; the instant returned belongs to frame 0 of both files. `onInterruption` may be
    // called from any thread, at most once per recording.
    virtual Instant start(const std::filesystem::path& microphoneURL, const std::filesystem::path& systemURL,
                          const std::optional<std::string>& microphoneDeviceUID,
                          std::shared_ptr<AudioLevelMeter> levelMeter, InterruptionHandler onInterruption) = 0;
    virtual CaptureResult stop() = 0;
    // Finishes the files of a recording whose capture already ended by itself (an interruption was
    // reported); refused with externalStopNotConfirmed otherwise.
    virtual CaptureResult finalizeAfterExternalStop() = 0;
    // Moves the call audio to the backend's fallback source; by default nothing happens.
    virtual void switchCallAudioToFallback(const std::string& reason) { (void)reason; }
};

} // namespace lumivane
