#include "core/Notes/NoteOperations.h"

#include "core/Library/ArtifactStore.h"
#include "core/Library/LibraryWriteCoordinator.h"
#include "core/Library/MeetingArtifacts.h"
#include "core/Localization/Localization.h"
#include "core/Notes/NoteTextDocument.h"
#include "core/Notes/NoteTitle.h"
#include "core/Notes/RawNotesParser.h"
#include "core/Templates/MeetingTemplateCatalog.h"
#include "core/base/AtomicFile.h"
#include "core/base/Text.h"
#include "core/concurrency/SystemClock.h"
#include "core/text/UnicodeText.h"

namespace lumivane {

namespace {

MeetingMetadata noteRecord(Uuid id, std::string title, Instant startedAt)
{
    MeetingMetadata record(id, std::move(title), startedAt, std::nullopt, MeetingStatus::ready,
                           MeetingTemplateCatalog::general().id, MeetingCaptureMode::conversation);
    record.kind = std::string(MeetingMetadata::noteKind);
    return record;
}

// A note made ahead of the calendar event it carries, not yet recorded.
bool isPrepared(const MeetingMetadata& metadata)
{
    return metadata.isNote() && metadata.calendarEvent.has_value();
}

std::optional<std::string> loadedRawNotes(const ArtifactStore& store, const MeetingArtifacts& artifacts)
{
    try {
        return store.loadText(artifacts.rawNotes());
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

} // namespace

namespace NoteOperations {

MeetingMetadata draftMetadata(const NoteDraft& draft, std::string title, bool keepOnDevice)
{
    auto record = noteRecord(draft.id, std::move(title), draft.createdAt);
    record.folderID = draft.folderID;
    record.keepOnDevice = keepOnDevice;
    return record;
}

MeetingMetadata newNoteMetadata(std::string title, const MeetingMetadata& like, Instant now)
{
    auto record = noteRecord(Uuid::random(), std::move(title), now);
    record.folderID = like.folderID;
    record.keepOnDevice = like.keepOnDevice;
    record.titleIsUserOwned = true;
    return record;
}

MeetingMetadata createNote(std::string title, std::string_view markdown, const MeetingMetadata& like,
                           const ArtifactStore& store)
{
    const auto record = newNoteMetadata(std::move(title), like, SystemClock::shared().now());
    const auto artifacts = store.createMeeting(record);
    store.saveText(markdown, artifacts.rawNotes());
    return record;
}

bool sameFile(const std::filesystem::path& a, const std::filesystem::path& b)
{
    const auto resolved = [](const std::filesystem::path& path) {
        std::error_code error;
        auto canonical = std::filesystem::weakly_canonical(path.lexically_normal(), error);
        return error ? path.lexically_normal() : canonical;
    };
    return resolved(a).string() == resolved(b).string();
}

NoteWriteDecision writeDecision(const std::optional<NoteDraft>& draft, const ArtifactStore& store, bool keepOnDevice,
                                std::string_view text, const std::filesystem::path& url)
{
    if (!draft) {
        return NoteWriteDecision::write();
    }
    const auto folder = store.plannedArtifacts(draftMetadata(*draft, std::string(NoteTitle::placeholder), keepOnDevice));
    if (!sameFile(folder.rawNotes(), url)) {
        return NoteWriteDecision::write();
    }
    std::error_code error;
    if (std::filesystem::exists(std::filesystem::symlink_status(folder.directory(), error))) {
        return NoteWriteDecision::write();
    }
    if (isBlank(text)) {
        return NoteWriteDecision::skip();
    }
    return NoteWriteDecision::writeAfterCreating(*draft);
}

MeetingArtifacts createNoteDirectory(const NoteDraft& draft, const ArtifactStore& store, bool keepOnDevice,
                                     const std::function<void(MeetingMetadata&)>& preparingMetadata)
{
    auto record = draftMetadata(draft, std::string(NoteTitle::placeholder), keepOnDevice);
    if (preparingMetadata) {
        preparingMetadata(record);
    }
    return store.createMeeting(record);
}

std::optional<std::string> followedTitle(const MeetingMetadata& metadata, std::string_view text,
                                         const std::function<std::string(std::string_view)>& redact)
{
    if (!NoteTitle::followsFirstLine(metadata)) {
        return std::nullopt;
    }
    const auto shown = redact ? redact(text) : std::string(text);
    const auto candidate = NoteTitle::fromText(shown).value_or(std::string(NoteTitle::placeholder));
    if (candidate == metadata.title) {
        return std::nullopt;
    }
    return candidate;
}

MeetingMetadata togglingPin(const MeetingMetadata& metadata, Instant now)
{
    auto toggled = metadata;
    toggled.pinnedAt = metadata.pinnedAt ? std::nullopt : std::optional<Instant>(now);
    return toggled;
}

RecordingPreparation prepareForRecording(const MeetingArtifacts& artifacts, const ArtifactStore& store,
                                         const std::shared_ptr<NoteTextDocument>& document)
{
    if (document) {
        document->flush();
        if (document->conflict()) {
            return RecordingPreparation::chooseVersionFirst;
        }
    }
    if (NotesBeforeRecording::needsMarker(loadedRawNotes(store, artifacts))) {
        try {
            markNotesBeforeRecording(store, artifacts);
        } catch (const std::exception&) {
            return RecordingPreparation::couldNotProtectText;
        }
    }
    return RecordingPreparation::ready;
}

} // namespace NoteOperations

std::optional<std::string> noteRowLabel(const MeetingMetadata& metadata)
{
    if (!metadata.isNote()) {
        return std::nullopt;
    }
    return isPrepared(metadata) ? L("Prepared") : L("Note");
}

MeetingMetadata recordingFromNote(const MeetingMetadata& note, Instant startedAt, MeetingCaptureMode captureMode,
                                  const std::optional<std::string>& templateID)
{
    auto record = note;
    record.kind.reset();
    record.startedAt = startedAt;
    record.endedAt.reset();
    record.status = MeetingStatus::recording;
    record.captureMode = captureMode;
    if (templateID) {
        record.templateID = *templateID;
    }
    record.awaitingKeep = false;
    return record;
}

namespace NotesBeforeRecording {

bool needsMarker(const std::optional<std::string>& rawNotes)
{
    return rawNotes && !isBlank(*rawNotes);
}

bool hold(const std::optional<std::string>& rawNotes, bool markerExists)
{
    if (markerExists) {
        return true;
    }
    if (!rawNotes) {
        return false;
    }
    const auto lines = RawNotesParser::parse(*rawNotes);
    return std::any_of(lines.begin(), lines.end(), [](const RawNote& line) { return !line.isTimed; });
}

} // namespace NotesBeforeRecording

void markNotesBeforeRecording(const ArtifactStore&, const MeetingArtifacts& artifacts)
{
    const auto marker = artifacts.directory() / NotesBeforeRecording::markerFileName;
    LibraryWriteCoordinator::perform(marker, LibraryWriteCoordinator::Origin::app, [&] {
        writeFileAtomically(marker, "notes were typed before this recording\n", 0600);
    });
}

bool notesWereTypedBeforeRecording(const ArtifactStore& store, const MeetingArtifacts& artifacts)
{
    std::error_code error;
    const bool markerExists = std::filesystem::exists(
        std::filesystem::symlink_status(artifacts.directory() / NotesBeforeRecording::markerFileName, error));
    return NotesBeforeRecording::hold(loadedRawNotes(store, artifacts), markerExists);
}

} // namespace lumivane
