#pragma once

#include "core/Edits/MeetingEdits.h"
#include "core/Library/ArtifactStore.h"
#include "core/Library/MeetingArtifacts.h"
#include "core/Models/TranscriptDocument.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace lumivane {

// One change of a transcript line to be saved; absent parts are not changed by it.
struct LineEditChange {
    TranscriptSegment raw; // the line as recognised
    std::optional<std::string> text;
    std::optional<std::string> speaker;
    bool operator==(const LineEditChange&) const = default;
};

// Turns what the person typed over a group of transcript lines into changes.
namespace LineEditPlan {

struct Field {
    TranscriptSegment raw;
    std::string shownText; // the recognised text with earlier edits applied
    std::string typedText;
};

// One speaker name for the whole group; changes that change nothing are dropped.
std::vector<LineEditChange> changes(const std::vector<Field>& fields, std::string_view speaker,
                                    const std::optional<std::string>& shownSpeaker);

} // namespace LineEditPlan

struct LinePut {
    TranscriptSegment raw;
    std::optional<LineEdit> edit; // absent: the line reads as recognised
};

// Each is one read-change-write of the meeting's edits under the library write lock.
MeetingEdits saveLineEdits(const ArtifactStore& store, const std::vector<LineEditChange>& changes,
                           const MeetingArtifacts& artifacts, const Uuid& meetingID, Instant at);
// Puts back exactly the given edits (undo of a save).
MeetingEdits putLineEdits(const ArtifactStore& store, const std::vector<LinePut>& lines,
                          const MeetingArtifacts& artifacts, const Uuid& meetingID);
MeetingEdits restoreLineEdit(const ArtifactStore& store, const TranscriptSegment& segment,
                             const MeetingArtifacts& artifacts, const Uuid& meetingID);

// Writes a note file the person edited; for the two written notes, first records the note edit
// (keeping the text from before the first hand edit) under the same lock as the write.
void saveEditedWrittenNote(const ArtifactStore& store, std::string_view text, const std::filesystem::path& url, Instant now);

} // namespace lumivane
