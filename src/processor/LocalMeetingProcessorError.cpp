#include "processor/LocalMeetingProcessorError.h"

#include "core/Localization/LocalizedFormat.h"
#include "core/Localization/Localization.h"

namespace lumivane {

LocalMeetingProcessorError::LocalMeetingProcessorError(Case value, std::string description)
    : std::runtime_error(description), case_(value), description_(std::move(description)) {}

LocalMeetingProcessorError LocalMeetingProcessorError::artifactsOutsideStore(const std::filesystem::path& url) {
    LocalMeetingProcessorError error(
        Case::artifactsOutsideStore,
        LFormat("Refusing to process a meeting outside the configured Lumivane library: %@.", {url.string()}));
    error.url_ = url;
    return error;
}

LocalMeetingProcessorError LocalMeetingProcessorError::unsafeArtifact(const std::filesystem::path& url) {
    LocalMeetingProcessorError error(
        Case::unsafeArtifact, LFormat("Lumivane refused a linked or non-regular meeting artifact: %@.", {url.string()}));
    error.url_ = url;
    return error;
}

LocalMeetingProcessorError LocalMeetingProcessorError::meetingIdentifierMismatch(const Uuid& expected, const Uuid& found) {
    LocalMeetingProcessorError error(
        Case::meetingIdentifierMismatch,
        LFormat("The selected meeting id (%@) does not match its stored metadata (%@).", {expected.uuidString(), found.uuidString()}));
    error.expected_ = expected;
    error.found_ = found;
    return error;
}

LocalMeetingProcessorError LocalMeetingProcessorError::meetingIsStillRecording() {
    return {Case::meetingIsStillRecording, L("Stop the recording before starting local transcription.")};
}

LocalMeetingProcessorError LocalMeetingProcessorError::meetingIsNotReady() {
    return {Case::meetingIsNotReady, L("Finish processing this meeting before rewriting its note.")};
}

LocalMeetingProcessorError LocalMeetingProcessorError::artifactVerificationFailed() {
    return {Case::artifactVerificationFailed,
            L("The saved transcript or AI prompt could not be verified. Raw audio was preserved.")};
}

LocalMeetingProcessorError LocalMeetingProcessorError::databaseVerificationFailed() {
    return {Case::databaseVerificationFailed,
            L("The transcript could not be verified in the local meeting index. Raw audio was preserved.")};
}

LocalMeetingProcessorError LocalMeetingProcessorError::resumedMeetingCannotBeRebuilt() {
    return {Case::resumedMeetingCannotBeRebuilt,
            L("This meeting was resumed, so Lumivane will not rebuild it from its first recording alone. Its transcript "
              "and notes are unchanged.")};
}

LocalMeetingProcessorError LocalMeetingProcessorError::noResumedPartToMerge() {
    return {Case::noResumedPartToMerge, L("This meeting has no resumed part waiting to be transcribed.")};
}

LocalMeetingProcessorError LocalMeetingProcessorError::resumedTranscriptChanged() {
    return {Case::resumedTranscriptChanged,
            L("This meeting's transcript changed after the resumed part was recorded, so the part was not merged. Its "
              "audio and the existing transcript were kept.")};
}

LocalMeetingProcessorError LocalMeetingProcessorError::waitingForKeep() {
    return {Case::waitingForKeep, L("This very short recording is waiting for Discard or Keep, so no note is written yet.")};
}

} // namespace lumivane
