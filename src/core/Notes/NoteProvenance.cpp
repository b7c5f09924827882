#include "core/Notes/NoteProvenance.h"

#include "core/Library/ArtifactStore.h"
#include "core/Localization/Localization.h"

namespace lumivane {
namespace {

// Fills the one "%@" of a looked-up text.
std::string filling(std::string format, std::string_view argument) {
    const auto at = format.find("%@");
    if (at != std::string::npos) format.replace(at, 2, argument);
    return format;
}

} // namespace

std::string NoteProvenance::text(const MeetingMetadata& meeting, bool hasImprovedNote, KeepDevice device,
                                 const std::optional<std::string>& improvedWith,
                                 const std::optional<std::string>& importedSourceName) {
    if (meeting.enhancedNoteSource && *meeting.enhancedNoteSource == "claude" && hasImprovedNote) return L("Written with Claude");
    if (!meeting.noteWriter && !hasImprovedNote && importedSourceName) return filling(L("Imported from %@"), *importedSourceName);
    std::string line = device == KeepDevice::iPhone ? L("Written on this phone from the transcript")
                                                    : L("Written on this computer from the transcript");
    if (hasImprovedNote) {
        line += " \xC2\xB7 " + filling(L("Improved with %@"), improvedWith.value_or(std::string(yourKey)));
    } else if (meeting.noteWriter == NoteWriterKind::extractive) {
        line += " \xC2\xB7 Rough highlights. Tap Improve for a full note.";
    }
    return line;
}

bool ProtectedText::isProtected(const MeetingMetadata& metadata, const MeetingArtifacts&) { return metadata.hasProtectedText(); }

bool ProtectedText::isProtected(const MeetingArtifacts& artifacts) {
    return ArtifactStore::metadataRequiresSomething(artifacts.metadata());
}

std::string ProtectedNoteWords::title() { return L("This note can't be opened in this version of Lumivane."); }
std::string ProtectedNoteWords::line() { return L("It was saved in a form this version can't read. Nothing in it has been changed."); }
std::string ProtectedFolderWords::title() { return L("This folder can't be opened in this version of Lumivane."); }
std::string ProtectedFolderWords::line() { return ProtectedNoteWords::line(); }

} // namespace lumivane
