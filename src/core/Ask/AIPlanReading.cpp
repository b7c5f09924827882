#include "core/Ask/AIPlanReading.h"

#include "core/Hub/HubNoteItems.h"
#include "core/Library/ArtifactStore.h"
#include "core/Notes/NotesComposer.h"
#include "core/base/AtomicFile.h"
#include "core/base/Text.h"

#include <system_error>

namespace lumivane {

namespace {

bool entryExists(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::exists(std::filesystem::symlink_status(path, error));
}

// A regular file's text; nothing for a missing file, a link, anything else that is not a regular
// file, a read failure or bytes that are not UTF-8.
std::optional<std::string> readText(const std::filesystem::path& path) {
    try {
        auto text = readRegularFile(path);
        if (!text || !isValidUTF8(*text)) return std::nullopt;
        return text;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

} // namespace

std::optional<std::string> AIPlanReading::noteText(const MeetingArtifacts& artifacts) {
    if (ArtifactStore::metadataRequiresSomething(artifacts.metadata())) return std::nullopt;
    for (const auto& file : {artifacts.enhancedNotes(), artifacts.smartSummary(), artifacts.rawNotes()}) {
        const auto text = readText(file);
        if (!text || text->empty()) continue;
        auto note = NotesComposer::strippingPreamble(NotesComposer::strippingTranscript(*text));
        if (!note.empty()) return note;
    }
    return std::nullopt;
}

std::optional<std::filesystem::path> AIPlanReading::writtenNoteURL(const MeetingArtifacts& artifacts) {
    for (const auto& file : {artifacts.enhancedNotes(), artifacts.smartSummary()})
        if (entryExists(file)) return file;
    return std::nullopt;
}

std::optional<std::string> AIPlanReading::readableWrittenNote(const MeetingArtifacts& artifacts) {
    if (ArtifactStore::metadataRequiresSomething(artifacts.metadata())) return std::nullopt;
    const auto file = writtenNoteURL(artifacts);
    if (!file) return std::nullopt;
    const auto text = readText(*file);
    if (!text) return std::nullopt;
    return HubNoteItems::readableWrittenNote(*text);
}

bool AIPlanReading::mayRead(const MeetingMetadata& metadata) {
    return !metadata.awaitingKeep && metadata.status != MeetingStatus::recording;
}

} // namespace lumivane
