#pragma once

#include "audio/CaptureResult.h"
#include "core/Models/MeetingMetadata.h"
#include "core/base/Instant.h"

#include <exception>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <variant>

namespace lumivane {

// The recording session as the application model drives it: one two-channel capture at a time into the
// two channel files it is given. Operations block until they end; the model runs them off its main thread.
class MeetingCaptureSessionControlling {
public:
    // How a capture that ended without being stopped came out: its finished files, or why it failed.
    using Ending = std::variant<CaptureResult, std::exception_ptr>;
    using EndingHandler = std::function<void(Ending)>;

    virtual ~MeetingCaptureSessionControlling() = default;

    // Starts a session in `mode` (microphone and call audio for a conversation, the microphone alone in
    // person) and returns the moment the capture really started. Throws when it cannot start.
    virtual Instant start(const std::filesystem::path& microphoneURL, const std::filesystem::path& systemURL,
                          MeetingCaptureMode mode) = 0;
    // Stops the running session, finalises its files and returns them. Throws when there is no session or
    // it could not be finalised; a session that did not confirm its end stays held.
    virtual CaptureResult stop() = 0;
    // Whether a session is held: from its start until a stop that finished it (also after a failed stop).
    virtual bool hasActiveSession() const = 0;

    // The microphone the next start records from; none is the system default input.
    void setNextMicrophoneDeviceUID(std::optional<std::string> uid) {
        std::lock_guard lock(mutex_);
        nextMicrophoneDeviceUID_ = std::move(uid);
    }
    std::optional<std::string> nextMicrophoneDeviceUID() const {
        std::lock_guard lock(mutex_);
        return nextMicrophoneDeviceUID_;
    }

    // Told, from any thread, when a capture ends by itself; the model takes it to its main thread.
    void setOnUnexpectedEnding(EndingHandler handler) {
        std::lock_guard lock(mutex_);
        onUnexpectedEnding_ = std::move(handler);
    }

protected:
    void reportUnexpectedEnding(Ending ending) {
        EndingHandler handler;
        {
            std::lock_guard lock(mutex_);
            handler = onUnexpectedEnding_;
        }
        if (handler)
            handler(std::move(ending));
    }

private:
    mutable std::mutex mutex_;
    std::optional<std::string> nextMicrophoneDeviceUID_;
    EndingHandler onUnexpectedEnding_;
};

} // namespace lumivane
