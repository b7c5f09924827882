#pragma once

#include <filesystem>
#include <stdexcept>

namespace lumivane {

class MeetingArtifacts;
struct MeetingMetadata;

// Joins the audio of a resumed stretch to the recording's channel files. Each channel file is rewritten
// through a temporary "<file>.merging" beside it, synced, checked and renamed over the original; the
// appended file is removed only once the joined file is in place.
namespace ResumeAudioMerger {

class MergeError : public std::runtime_error {
public:
    enum class Case { mergedShorterThanOriginal, missingChannel };
    explicit MergeError(Case kind);
    Case kind() const { return kind_; }

private:
    Case kind_;
};

// Appends one 16-bit PCM WAV file to another of the same format. Throws MergeError or the file
// system's error; on failure the original is unchanged.
void merge(const std::filesystem::path& existing, const std::filesystem::path& appending);
// Appends a segment's two files to the recording's two channel files.
void mergePair(const std::filesystem::path& microphone, const std::filesystem::path& appendingMicrophone,
               const std::filesystem::path& system, const std::filesystem::path& appendingSystem);

// Whether a meeting's recording (the pending resumed part's, else the first part's) has its channel
// files for processing: false for a meeting with no part pending whose transcript already exists.
bool canRecover(const MeetingArtifacts& artifacts, const MeetingMetadata& metadata);
// Appends the pause segments left beside the recording's channel files ("<stem>.resume.wav",
// "<stem>.resume-2.wav", …), in order. Throws MergeError or the file system's error; a segment merged
// before the failure stays merged, the others stay where they are.
void recover(const MeetingArtifacts& artifacts, const MeetingMetadata& metadata);

} // namespace ResumeAudioMerger

} // namespace lumivane
