#pragma once

#include <string>
#include <string_view>

namespace lumivane {

// The state of the recording. `stopFailed` and `failed` carry the message that says why.
class RecordingPhase {
public:
    enum class Case { idle, preparing, recording, paused, stopping, stopFailed, failed };

    static RecordingPhase idle() { return RecordingPhase(Case::idle); }
    static RecordingPhase preparing() { return RecordingPhase(Case::preparing); }
    static RecordingPhase recording() { return RecordingPhase(Case::recording); }
    static RecordingPhase paused() { return RecordingPhase(Case::paused); }
    static RecordingPhase stopping() { return RecordingPhase(Case::stopping); }
    static RecordingPhase stopFailed(std::string message) {
        return RecordingPhase(Case::stopFailed, std::move(message));
    }
    static RecordingPhase failed(std::string message) {
        return RecordingPhase(Case::failed, std::move(message));
    }

    Case kind() const { return case_; }
    // The message of `stopFailed` and `failed`; empty for the others.
    const std::string& message() const { return message_; }

    // A failed stop still holds its capture and unsaved audio; `idle` and `failed` hold nothing.
    bool holdsRecording() const { return case_ != Case::idle && case_ != Case::failed; }

    bool operator==(const RecordingPhase&) const = default;

private:
    explicit RecordingPhase(Case c, std::string message = {}) : case_(c), message_(std::move(message)) {}
    Case case_;
    std::string message_;
};

} // namespace lumivane
