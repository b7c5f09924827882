#pragma once

#include "core/base/Uuid.h"

#include <filesystem>
#include <stdexcept>
#include <string>

namespace lumivane {

// Why the meeting processor refused or could not finish a run. what() is the user-facing message.
class LocalMeetingProcessorError : public std::runtime_error {
public:
    enum class Case {
        artifactsOutsideStore,
        unsafeArtifact,
        meetingIdentifierMismatch,
        meetingIsStillRecording,
        meetingIsNotReady,
        artifactVerificationFailed,
        databaseVerificationFailed,
        resumedMeetingCannotBeRebuilt,
        noResumedPartToMerge,
        resumedTranscriptChanged,
        waitingForKeep,
    };

    static LocalMeetingProcessorError artifactsOutsideStore(const std::filesystem::path& url);
    static LocalMeetingProcessorError unsafeArtifact(const std::filesystem::path& url);
    static LocalMeetingProcessorError meetingIdentifierMismatch(const Uuid& expected, const Uuid& found);
    static LocalMeetingProcessorError meetingIsStillRecording();
    static LocalMeetingProcessorError meetingIsNotReady();
    static LocalMeetingProcessorError artifactVerificationFailed();
    static LocalMeetingProcessorError databaseVerificationFailed();
    static LocalMeetingProcessorError resumedMeetingCannotBeRebuilt();
    static LocalMeetingProcessorError noResumedPartToMerge();
    static LocalMeetingProcessorError resumedTranscriptChanged();
    static LocalMeetingProcessorError waitingForKeep();

    Case errorCase() const { return case_; }
    const std::string& errorDescription() const { return description_; }
    // The path of artifactsOutsideStore and unsafeArtifact.
    const std::filesystem::path& url() const { return url_; }
    const Uuid& expected() const { return expected_; }
    const Uuid& found() const { return found_; }

    friend bool operator==(const LocalMeetingProcessorError& a, const LocalMeetingProcessorError& b) {
        return a.case_ == b.case_ && a.url_ == b.url_ && a.expected_ == b.expected_ && a.found_ == b.found_;
    }

private:
    LocalMeetingProcessorError(Case value, std::string description);

    Case case_;
    std::string description_;
    std::filesystem::path url_;
    Uuid expected_;
    Uuid found_;
};

} // namespace lumivane
