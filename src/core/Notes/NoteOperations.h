#pragma once

#include "core/Models/MeetingMetadata.h"
#include "core/base/Instant.h"
#include "core/base/Uuid.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lumivane {

class ArtifactStore;
class MeetingArtifacts;
class NoteTextDocument;

// A note the user is writing before it has a folder of its own.
struct NoteDraft {
    Uuid id;
    std::optional<Uuid> folderID;
    Instant createdAt;
    std::optional<Uuid> overviewOfFolder;

    bool operator==(const NoteDraft&) const = default;
};

// Whether the text about to be saved may be written, and how.
struct NoteWriteDecision {
    enum class Kind { writeAfterCreating, skip, write };
    Kind kind = Kind::write;
    std::optional<NoteDraft> draft; // writeAfterCreating: the draft whose folder to create first

    static NoteWriteDecision writeAfterCreating(NoteDraft draft) { return {Kind::writeAfterCreating, std::move(draft)}; }
    static NoteWriteDecision skip() { return {Kind::skip, std::nullopt}; }
    static NoteWriteDecision write() { return {Kind::write, std::nullopt}; }
    bool operator==(const NoteWriteDecision&) const = default;
};

// Operations on free-standing notes: their records, when a draft's folder comes into being, the title that
// follows the first line, pins, and the steps that turn a note into a recording.
namespace NoteOperations {

enum class RecordingPreparation { ready, chooseVersionFirst, couldNotProtectText };

MeetingMetadata draftMetadata(const NoteDraft& draft, std::string title, bool keepOnDevice);
MeetingMetadata newNoteMetadata(std::string title, const MeetingMetadata& like, Instant now);
// A new note filed like `like`, with `markdown` as its typed text. Throws the store's errors; a folder made
// before a failed text write stays.
MeetingMetadata createNote(std::string title, std::string_view markdown, const MeetingMetadata& like,
                           const ArtifactStore& store);
NoteWriteDecision writeDecision(const std::optional<NoteDraft>& draft, const ArtifactStore& store, bool keepOnDevice,
                                std::string_view text, const std::filesystem::path& url);
// Both paths name the same file once standardised and with links resolved.
bool sameFile(const std::filesystem::path& a, const std::filesystem::path& b);
MeetingArtifacts createNoteDirectory(const NoteDraft& draft, const ArtifactStore& store, bool keepOnDevice,
                                     const std::function<void(MeetingMetadata&)>& preparingMetadata = {});
// The new title of a note whose title follows its first line; none when it stays.
std::optional<std::string> followedTitle(const MeetingMetadata& metadata, std::string_view text,
                                         const std::function<std::string(std::string_view)>& redact);
MeetingMetadata togglingPin(const MeetingMetadata& metadata, Instant now);
// Main thread. Flushes the open document, then marks typed notes so the recording is never dropped as too short.
RecordingPreparation prepareForRecording(const MeetingArtifacts& artifacts, const ArtifactStore& store,
                                         const std::shared_ptr<NoteTextDocument>& document);

} // namespace NoteOperations

// Pinned items first, latest pin first (stable), then the rest in their order.
namespace MeetingPinning {

template <typename Item, typename PinnedAt>
std::pair<std::vector<Item>, std::vector<Item>> split(const std::vector<Item>& items, PinnedAt pinnedAt)
{
    std::vector<Item> pinned;
    std::vector<Item> rest;
    for (const auto& item : items) {
        (pinnedAt(item) ? pinned : rest).push_back(item);
    }
    std::stable_sort(pinned.begin(), pinned.end(), [&](const Item& a, const Item& b) {
        return pinnedAt(a)->secondsSince1970() > pinnedAt(b)->secondsSince1970();
    });
    return {std::move(pinned), std::move(rest)};
}

} // namespace MeetingPinning

// The label a list row shows for a note record: "Prepared" or "Note"; none for a recorded meeting.
std::optional<std::string> noteRowLabel(const MeetingMetadata& metadata);
// The record of a note that a recording now starts in.
MeetingMetadata recordingFromNote(const MeetingMetadata& note, Instant startedAt, MeetingCaptureMode captureMode,
                                  const std::optional<std::string>& templateID);

// The marker ".notes-before-recording": notes were typed before this meeting's recording, so it is never
// dropped as too short.
namespace NotesBeforeRecording {

inline constexpr std::string_view markerFileName = ".notes-before-recording";

bool needsMarker(const std::optional<std::string>& rawNotes);
bool hold(const std::optional<std::string>& rawNotes, bool markerExists);

} // namespace NotesBeforeRecording

// Writes the marker under the library write lock (0600) and tells the library write observers. Throws.
void markNotesBeforeRecording(const ArtifactStore& store, const MeetingArtifacts& artifacts);
// Never throws; unreadable typed notes count as none.
bool notesWereTypedBeforeRecording(const ArtifactStore& store, const MeetingArtifacts& artifacts);

} // namespace lumivane
