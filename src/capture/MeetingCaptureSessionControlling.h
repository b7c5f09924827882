#pragma once

#include "audio/CaptureResult.h"
#include "core/Models/AudioChannel.h"
#include "core/Models/MeetingMetadata.h"
#include "core/base/Instant.h"

#include <exception>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>

namespace lumivane {

// How a capture that ended by itself ended: its result, or why it failed.
using CaptureEnding = std::variant<CaptureResult, std::exception_ptr>;

// The recording session as the application model drives it: one two-channel capture at a time into the
// two channel files it is given. Operations block until they end; the model runs them off its main thread.

class MeetingCaptureSessionControlling {
public:
    using Ending = CaptureEnding;

    virtual ~MeetingCaptureSessionControlling() = default;

    // Told when a capture ends by itself (from any thread; the model takes it to its main thread), when
    // such an ending begins, and of the microphone's input level.
    std::function<void(const CaptureEnding&)> onUnexpectedEnding;
    std::function<void()> onUnexpectedEndingBegan;
    std::function<void(double)> onInputLevel;
    // Whether it reads levels for the no-audio warning and reports blocked call audio.
    virtual bool offersNoAudioSignals() const { return false; }
    // Drops its level-reading observer and its call-audio-blocked handler.
    virtual void clearNoAudioSignals() {}
    // Hands its level readings (channel, decibels, seconds; from the capture's own thread) and its
    // report of blocked call audio to the no-audio warning. Only asked when it offers those signals.
    virtual void installNoAudioSignals(std::function<void(AudioChannel, double decibels, double seconds)> levelReadings,
                                       std::function<void()> callAudioBlocked) {
        (void)levelReadings, (void)callAudioBlocked;
    }

    // Starts a session in `mode` (microphone and call audio for a conversation, the microphone alone in
    // person) and returns the moment the capture really started. Throws when it cannot start.
    virtual Instant start(const std::filesystem::path& microphoneURL, const std::filesystem::path& systemURL,
                          MeetingCaptureMode mode) {
        (void)microphoneURL, (void)systemURL, (void)mode;
        throw std::runtime_error("No recording device is set up.");
    }
    // Stops the running session, finalises its files and returns them. Throws when there is no session or
    // it could not be finalised; a session that did not confirm its end stays held.
    virtual CaptureResult stop() { throw std::runtime_error("No recording is running."); }
    // Whether a session is held: from its start until a stop that finished it (also after a failed stop).
    virtual bool hasActiveSession() const { return false; }

    // The microphone the next start records from; none is the system default input.
    void setNextMicrophoneDeviceUID(std::optional<std::string> uid) {
        std::lock_guard lock(mutex_);
        nextMicrophoneDeviceUID_ = std::move(uid);
    }
    std::optional<std::string> nextMicrophoneDeviceUID() const {
        std::lock_guard lock(mutex_);
        return nextMicrophoneDeviceUID_;
    }

private:
    mutable std::mutex mutex_;
    std::optional<std::string> nextMicrophoneDeviceUID_;
};

} // namespace lumivane
