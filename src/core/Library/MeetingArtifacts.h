#pragma once

#include <filesystem>
#include <set>
#include <string>

namespace lumivane {

// The fixed file names of one meeting folder. Holds the folder path unchanged and owns nothing on disk.
class MeetingArtifacts {
public:
    MeetingArtifacts() = default;
    explicit MeetingArtifacts(std::filesystem::path directory) : directory_(std::move(directory)) {}

    const std::filesystem::path& directory() const { return directory_; }

    std::filesystem::path metadata() const { return file("meeting.json"); }
    std::filesystem::path transcript() const { return file("transcript.json"); }
    std::filesystem::path partialTranscript() const { return file("transcript.partial.json"); }
    std::filesystem::path originalTranscript() const { return file("transcript.original.json"); }
    std::filesystem::path partialNoteChunks() const { return file("note-chunks.partial.json"); }
    std::filesystem::path speakerTimeline() const { return file("speaker-timeline.json"); }
    std::filesystem::path rawNotes() const { return file("raw-notes.md"); }
    std::filesystem::path rawNotesPrevious() const { return file("raw-notes.previous.md"); }
    std::filesystem::path smartSummary() const { return file("smart-summary.md"); }
    std::filesystem::path enhancedNotes() const { return file("enhanced.md"); }
    std::filesystem::path enhancementPrompt() const { return file("enhancement-prompt.md"); }
    std::filesystem::path enhancementFailure() const { return file("enhancement-failure.txt"); }
    std::filesystem::path microphoneAudio() const { return file("mic.wav"); }
    std::filesystem::path systemAudio() const { return file("system.wav"); }
    std::filesystem::path cleanTranscript() const { return file("transcript.clean.json"); }
    std::filesystem::path edits() const { return file("edits.json"); }
    std::filesystem::path notesBeforeRecordingMarker() const { return file(".notes-before-recording"); }

    // "mic.wav" for part 1 or less, "mic-N.wav" for part N ≥ 2; the same for "system".
    std::filesystem::path microphoneAudio(long long part) const;
    std::filesystem::path systemAudio(long long part) const;

    // The file names the store's text operations accept.
    static const std::set<std::string>& writableTextNames();

    bool operator==(const MeetingArtifacts&) const = default;

private:
    std::filesystem::path file(const char* name) const { return directory_ / name; }
    std::filesystem::path directory_;
};

} // namespace lumivane
