#include "audio/ResumeAudioMerger.h"

#include "core/Library/MeetingArtifacts.h"
#include "core/Models/MeetingMetadata.h"

#include <string>
#include <system_error>

namespace lumivane::ResumeAudioMerger {

namespace {

bool fileIsThere(const std::filesystem::path& file) {
    std::error_code error;
    return std::filesystem::exists(file, error);
}

std::int64_t recordingPart(const MeetingMetadata& metadata) {
    return metadata.pendingResumedPart ? metadata.pendingResumedPart->number : 1;
}

// A call recorded from its start has both channels throughout; a room recording (also one upgraded to a
// call later) may lack call audio for a stretch.
bool needsCallAudio(const MeetingMetadata& metadata) {
    return metadata.captureMode != MeetingCaptureMode::inPerson && !metadata.upgradedToCallAt;
}

std::filesystem::path segment(const std::filesystem::path& channel, std::int64_t n) {
    const std::string suffix = n == 1 ? "resume" : "resume-" + std::to_string(n);
    return channel.parent_path() / (channel.stem().string() + "." + suffix + ".wav");
}

} // namespace

bool canRecover(const MeetingArtifacts& artifacts, const MeetingMetadata& metadata) {
    if (!metadata.pendingResumedPart && fileIsThere(artifacts.transcript()))
        return false;
    const auto part = recordingPart(metadata);
    if (!fileIsThere(artifacts.microphoneAudio(part)))
        return false;
    return !needsCallAudio(metadata) || fileIsThere(artifacts.systemAudio(part));
}

void recover(const MeetingArtifacts& artifacts, const MeetingMetadata& metadata) {
    const auto part = recordingPart(metadata);
    const auto microphone = artifacts.microphoneAudio(part);
    const auto system = artifacts.systemAudio(part);
    for (std::int64_t n = 1;; ++n) {
        const auto segmentMicrophone = segment(microphone, n);
        const auto segmentSystem = segment(system, n);
        const bool hasMicrophone = fileIsThere(segmentMicrophone);
        const bool hasSystem = fileIsThere(segmentSystem);
        if (!hasMicrophone && !hasSystem)
            return;
        if (!hasMicrophone)
            throw MergeError(MergeError::Case::missingChannel);
        if (hasSystem)
            mergePair(microphone, segmentMicrophone, system, segmentSystem);
        else if (!needsCallAudio(metadata))
            merge(microphone, segmentMicrophone);
        else
            throw MergeError(MergeError::Case::missingChannel);
    }
}

} // namespace lumivane::ResumeAudioMerger
