#include "core/Library/ArtifactStore.h"

#include "core/Library/LibraryFiles.h"
#include "core/Library/LibraryWriteCoordinator.h"
#include "core/base/AtomicFile.h"
#include "core/base/Text.h"
#include "core/json/JSONReading.h"
#include "core/json/JSONWriter.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace lumivane {
namespace {

namespace fs = std::filesystem;
using Kind = ArtifactStoreError::Kind;




void refuseProtected(const fs::path& folder, const fs::path& named) {
    if (ArtifactStore::metadataRequiresSomething(MeetingArtifacts(folder).metadata())) {
        throw ArtifactStoreError(Kind::protectedText, named);
    }
}

std::string meetingIDText(const nlohmann::json& record, const fs::path& file) {
    const auto id = record.is_object() ? record.find("meetingID") : record.end();
    if (!record.is_object() || id == record.end() || !id->is_string()) throw ArtifactStoreError(Kind::unsafeArtifact, file);
    return id->get<std::string>();
}

template <typename Json>
std::string meetingIDTextOrdered(const Json& record, const fs::path& file) {
    if (!record.is_object()) throw ArtifactStoreError(Kind::unsafeArtifact, file);
    const auto id = record.find("meetingID");
    if (id == record.end() || !id->is_string()) throw ArtifactStoreError(Kind::unsafeArtifact, file);
    return id->template get<std::string>();
}

} // namespace

template <typename Body>
void ArtifactStore::guardedWrite(const fs::path& folder, const fs::path& target, const fs::path& protectedName, bool announced,
                                 Body&& produceBytes) const {
    if (libraryEntryExists(target)) validateLibraryFile(target);
    auto write = [&] {
        refuseProtected(folder, protectedName);
        const std::string bytes = produceBytes();
        writeFileAtomically(target, bytes, 0600);
    };
    if (announced) {
        LibraryWriteCoordinator::perform(target, LibraryWriteCoordinator::Origin::app, write);
    } else {
        LibraryWriteCoordinator::withLock(write);
    }
}

fs::path ArtifactStore::validatedTextTarget(const fs::path& target) const {
    auto standard = target.lexically_normal();
    if (!MeetingArtifacts::writableTextNames().count(standard.filename().string())) {
        throw ArtifactStoreError(Kind::writeOutsideStore, target);
    }
    return validatedFolder(standard.parent_path()) / standard.filename();
}

void ArtifactStore::saveText(std::string_view text, const fs::path& target) const {
    const auto file = validatedTextTarget(target);
    const std::string bytes(text);
    guardedWrite(file.parent_path(), file, file, true, [&] { return bytes; });
}

std::string ArtifactStore::loadText(const fs::path& file) const {
    const auto target = validatedTextTarget(file);
    validateLibraryFile(target);
    refuseProtected(target.parent_path(), target);
    auto text = readValidatedLibraryFile(target);
    if (!isValidUTF8(text)) throw FileError("The file " + target.filename().string() + " is not UTF-8 text.", EILSEQ);
    return text;
}

fs::path ArtifactStore::keepNoteTextBeforeTidy(std::string_view text, const MeetingArtifacts& artifacts) const {
    const auto folder = validatedFolder(artifacts.directory());
    const auto target = MeetingArtifacts(folder).rawNotesPrevious();
    const std::string bytes(text);
    guardedWrite(folder, target, target, true, [&] { return bytes; });
    return target;
}

fs::path ArtifactStore::backupWrittenNote(WrittenNoteFile file, const MeetingArtifacts& artifacts) const {
    const auto folder = validatedFolder(artifacts.directory());
    const MeetingArtifacts resolvedArtifacts(folder);
    const auto source = file == WrittenNoteFile::enhanced ? resolvedArtifacts.enhancedNotes() : resolvedArtifacts.smartSummary();
    const auto target = folder / (file == WrittenNoteFile::enhanced ? "enhanced.previous.md" : "smart-summary.previous.md");
    validateLibraryFile(source);
    guardedWrite(folder, target, source, false, [&] { return readValidatedLibraryFile(source); });
    return target;
}

void ArtifactStore::backupOriginalTranscript(const MeetingArtifacts& artifacts) const {
    const auto folder = validatedFolder(artifacts.directory());
    const MeetingArtifacts resolvedArtifacts(folder);
    const auto source = resolvedArtifacts.transcript();
    const auto target = resolvedArtifacts.originalTranscript();
    validateLibraryFile(source);
    if (libraryEntryExists(target)) validateLibraryFile(target);
    refuseProtected(folder, source);
    if (libraryEntryExists(target)) return;
    writeFileAtomically(target, readValidatedLibraryFile(source), 0600);
}

void ArtifactStore::save(const TranscriptDocument& transcript, const MeetingArtifacts& artifacts) const {
    const auto folder = validatedFolder(artifacts.directory());
    const MeetingArtifacts resolvedArtifacts(folder);
    const auto target = resolvedArtifacts.transcript();
    const auto bytes = encode(transcript.toJSON());
    guardedWrite(folder, target, target, true, [&] { return bytes; });
    const auto partial = resolvedArtifacts.partialTranscript();
    if (libraryEntryExists(partial)) {
        validateLibraryFile(partial);
        if (::unlink(partial.c_str()) != 0) throw FileError("Cannot remove " + partial.string(), errno);
    }
}

TranscriptDocument ArtifactStore::loadTranscript(const MeetingArtifacts& artifacts) const {
    const auto folder = validatedFolder(artifacts.directory());
    const auto file = MeetingArtifacts(folder).transcript();
    validateLibraryFile(file);
    refuseProtected(folder, file);
    return TranscriptDocument::fromJSON(parseJSONText(readValidatedLibraryFile(file)));
}

TranscriptDocument ArtifactStore::loadAvailableTranscript(const MeetingArtifacts& artifacts) const {
    if (!libraryEntryExists(artifacts.transcript())) return loadPartialTranscript(artifacts);
    return loadTranscript(artifacts);
}

void ArtifactStore::checkMeetingIdentity(const fs::path& folder, const std::string& meetingIDText, const fs::path& target) const {
    const auto record = loadMetadata(MeetingArtifacts(folder));
    const auto id = Uuid::parse(meetingIDText);
    if (!id || *id != record.id) throw ArtifactStoreError(Kind::unsafeArtifact, target);
}

void ArtifactStore::savePartialTranscript(const TranscriptDocument& transcript, const MeetingArtifacts& artifacts) const {
    const auto folder = validatedFolder(artifacts.directory());
    const auto target = MeetingArtifacts(folder).partialTranscript();
    checkMeetingIdentity(folder, transcript.meetingID.uuidString(), target);
    if (libraryEntryExists(target)) validateLibraryFile(target);
    const auto bytes = encode(transcript.toJSON());
    guardedWrite(folder, target, target, false, [&] { return bytes; });
}

TranscriptDocument ArtifactStore::loadPartialTranscript(const MeetingArtifacts& artifacts) const {
    const auto folder = validatedFolder(artifacts.directory());
    const auto file = MeetingArtifacts(folder).partialTranscript();
    validateLibraryFile(file);
    refuseProtected(folder, file);
    auto document = TranscriptDocument::fromJSON(parseJSONText(readValidatedLibraryFile(file)));
    checkMeetingIdentity(folder, document.meetingID.uuidString(), file);
    return document;
}

void ArtifactStore::savePartialNoteChunks(const nlohmann::ordered_json& chunks, const MeetingArtifacts& artifacts) const {
    const auto folder = validatedFolder(artifacts.directory());
    const auto target = MeetingArtifacts(folder).partialNoteChunks();
    checkMeetingIdentity(folder, meetingIDTextOrdered(chunks, target), target);
    if (libraryEntryExists(target)) validateLibraryFile(target);
    const auto bytes = writeJSON(chunks, JSONWriteOptions::compact());
    guardedWrite(folder, target, target, false, [&] { return bytes; });
}

nlohmann::ordered_json ArtifactStore::loadPartialNoteChunks(const MeetingArtifacts& artifacts) const {
    const auto folder = validatedFolder(artifacts.directory());
    const auto file = MeetingArtifacts(folder).partialNoteChunks();
    validateLibraryFile(file);
    refuseProtected(folder, file);
    const auto text = readValidatedLibraryFile(file);
    auto chunks = nlohmann::ordered_json::parse(text, nullptr, false);
    if (chunks.is_discarded()) throw JSONDecodingError({}, "The data couldn't be read because it isn't in the correct format.");
    checkMeetingIdentity(folder, meetingIDTextOrdered(chunks, file), file);
    return chunks;
}

void ArtifactStore::removePartialNoteChunks(const MeetingArtifacts& artifacts) const {
    const auto folder = validatedFolder(artifacts.directory());
    const auto file = MeetingArtifacts(folder).partialNoteChunks();
    if (!libraryEntryExists(file)) return;
    validateLibraryFile(file);
    if (::unlink(file.c_str()) != 0) throw FileError("Cannot remove " + file.string(), errno);
}

void ArtifactStore::saveSpeakerTimeline(const nlohmann::json& timeline, const MeetingArtifacts& artifacts) const {
    const auto folder = validatedFolder(artifacts.directory());
    const auto target = MeetingArtifacts(folder).speakerTimeline();
    checkMeetingIdentity(folder, meetingIDText(timeline, target), target);
    if (libraryEntryExists(target)) validateLibraryFile(target);
    const auto bytes = encode(timeline);
    guardedWrite(folder, target, target, false, [&] { return bytes; });
}

std::optional<nlohmann::json> ArtifactStore::loadSpeakerTimeline(const MeetingArtifacts& artifacts) const {
    const auto folder = validatedFolder(artifacts.directory());
    const auto file = MeetingArtifacts(folder).speakerTimeline();
    if (!libraryEntryExists(file)) return std::nullopt;
    validateLibraryFile(file);
    refuseProtected(folder, file);
    auto timeline = parseJSONText(readValidatedLibraryFile(file));
    checkMeetingIdentity(folder, meetingIDText(timeline, file), file);
    return timeline;
}

void ArtifactStore::markNotesBeforeRecording(const MeetingArtifacts& artifacts) const {
    const auto folder = validatedFolder(artifacts.directory());
    const auto target = MeetingArtifacts(folder).notesBeforeRecordingMarker();
    if (libraryEntryExists(target)) validateLibraryFile(target);
    LibraryWriteCoordinator::perform(target, LibraryWriteCoordinator::Origin::app, [&] { writeFileAtomically(target, "", 0600); });
}

bool ArtifactStore::notesWereTypedBeforeRecording(const MeetingArtifacts& artifacts) const {
    struct stat info {};
    return ::lstat(artifacts.notesBeforeRecordingMarker().c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

} // namespace lumivane
