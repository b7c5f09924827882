#pragma once

#include "core/Library/MeetingArtifacts.h"
#include "core/Models/MeetingMetadata.h"
#include "core/KeepOnDevice/KeepOnDeviceWords.h"

#include <cstdint>
#include <optional>
#include <string>

namespace lumivane {

// The one line under a meeting's note saying where and how it was written and what improved it.
struct NoteProvenance {
    static constexpr std::string_view yourKey = "your AI key";

    // `importedSourceName` is the readable name of the record's import source (the import module's
    // ImportedSourceTag::displayName of `importedFrom`), none when it has none.
    static std::string text(const MeetingMetadata& meeting, bool hasImprovedNote, KeepDevice device,
                            const std::optional<std::string>& improvedWith,
                            const std::optional<std::string>& importedSourceName);
};

// The stage the processing pipeline reports while it turns a recording into a note.
struct NoteStageEvent {
    enum class Kind { writing, transcribing, namingSpeakers };
    Kind kind = Kind::transcribing;
    std::int64_t words = 0; // writing only

    static NoteStageEvent writing(std::int64_t words) { return {Kind::writing, words}; }
    static NoteStageEvent transcribing() { return {Kind::transcribing, 0}; }
    static NoteStageEvent namingSpeakers() { return {Kind::namingSpeakers, 0}; }
    bool operator==(const NoteStageEvent&) const = default;
};

// Whether a meeting's texts are held in a form this build cannot read; every reader and writer of a
// meeting's texts leaves such a meeting alone.
struct ProtectedText {
    // The record lists any requirement tag (the folder is not looked at).
    static bool isProtected(const MeetingMetadata& metadata, const MeetingArtifacts& artifacts);
    // Without a decoded record: meeting.json is missing, unreadable or lists a tag.
    static bool isProtected(const MeetingArtifacts& artifacts);
};

struct ProtectedNoteWords {
    static std::string title();
    static std::string line();
};

struct ProtectedFolderWords {
    static std::string title();
    static std::string line();
};

} // namespace lumivane
