#pragma once

#include "core/base/Instant.h"

#include <cstdint>
#include <filesystem>

namespace lumivane {

// What a finished capture produced: its span and the two assembled channel files with their frames.
struct CaptureResult {
    CaptureResult(Instant startedAt, Instant endedAt, std::filesystem::path microphoneAudio,
                  std::filesystem::path systemAudio, std::int64_t microphoneFrames, std::int64_t systemFrames)
        : startedAt(startedAt),
          endedAt(endedAt),
          microphoneAudio(std::move(microphoneAudio)),
          systemAudio(std::move(systemAudio)),
          microphoneFrames(microphoneFrames),
          systemFrames(systemFrames) {}

    Instant startedAt;
    Instant endedAt;
    std::filesystem::path microphoneAudio;
    std::filesystem::path systemAudio;
    std::int64_t microphoneFrames;
    std::int64_t systemFrames;

    // Seconds at the channel files' fixed 16 000 frames per second (not the wall-clock span).
    double microphoneDuration() const { return static_cast<double>(microphoneFrames) / 16000.0; }
    double systemDuration() const { return static_cast<double>(systemFrames) / 16000.0; }

    bool operator==(const CaptureResult&) const = default;
};

// Why a capture ended by itself, without the user pressing stop in the application.
enum class CaptureInterruption {
    userStopped,  // the system's capture stream was stopped from outside the application
    streamFailed, // a capture stream or the microphone capture stopped with any other error
    writerFailed, // writing captured audio failed
};

} // namespace lumivane
