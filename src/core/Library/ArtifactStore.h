#pragma once

#include "core/Library/MeetingArtifacts.h"
#include "core/Models/MeetingMetadata.h"
#include "core/Models/TranscriptDocument.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace lumivane {

// A refusal of the meeting store, with the file or folder it concerns.
class ArtifactStoreError : public std::runtime_error {
public:
    enum class Kind {
        meetingAlreadyExists,
        meetingNotFound,
        meetingOutsideStore,
        unsafeArtifact,
        writeOutsideStore,
        protectedText,
        unreadableRecord
    };

    ArtifactStoreError(Kind kind, std::filesystem::path url);
    Kind kind() const { return kind_; }
    const std::filesystem::path& url() const { return url_; }

private:
    Kind kind_;
    std::filesystem::path url_;
};

// Which written note: the AI-improved one or the note written here.
enum class WrittenNoteFile { enhanced, summary };

// The meeting store: one folder per meeting directly under the root, with fixed file names. Every
// path is validated (a real folder exactly one level below the root; files regular, never links);
// the texts of a meeting whose record lists requirement tags are left alone; every write is atomic,
// owner-only, runs under the library write lock and (where announced) is told to the observers.
// A plain value: any thread may use it; every operation works on the disk.
class ArtifactStore {
public:
    static constexpr std::uintmax_t maximumMetadataBytes = 4 * 1024 * 1024;
    static constexpr std::string_view sealedFolderRequirement = "sealed-folder/1";

    explicit ArtifactStore(std::filesystem::path rootDirectory);
    // The library's meetings folder; the root is created by the first createMeeting.
    static ArtifactStore defaultStore();

    const std::filesystem::path& rootDirectory() const { return root_; }

    // The folder the store would give this meeting ("yyyyMMdd-HHmmss-<lower-case id>", local time
    // zone as at first use). Touches nothing on disk.
    MeetingArtifacts plannedArtifacts(const MeetingMetadata& metadata) const;
    static std::string folderName(const MeetingMetadata& metadata);

    MeetingArtifacts artifacts(const std::filesystem::path& folder) const;
    MeetingArtifacts createMeeting(const MeetingMetadata& metadata) const;
    MeetingMetadata loadMetadata(const MeetingArtifacts& artifacts) const;
    void save(const MeetingMetadata& metadata, const MeetingArtifacts& artifacts, bool releasingKeepOnDevice = false) const;

    // Text files of the writable set (raw-notes.md, enhanced.md, edits.json, …).
    void saveText(std::string_view text, const std::filesystem::path& target) const;
    std::string loadText(const std::filesystem::path& file) const;
    std::filesystem::path keepNoteTextBeforeTidy(std::string_view text, const MeetingArtifacts& artifacts) const;
    std::filesystem::path backupWrittenNote(WrittenNoteFile file, const MeetingArtifacts& artifacts) const;
    void backupOriginalTranscript(const MeetingArtifacts& artifacts) const;

    void save(const TranscriptDocument& transcript, const MeetingArtifacts& artifacts) const;
    TranscriptDocument loadTranscript(const MeetingArtifacts& artifacts) const;
    TranscriptDocument loadAvailableTranscript(const MeetingArtifacts& artifacts) const;
    void savePartialTranscript(const TranscriptDocument& transcript, const MeetingArtifacts& artifacts) const;
    TranscriptDocument loadPartialTranscript(const MeetingArtifacts& artifacts) const;

    // The note chunks and speaker timeline are records of other modules; the store reads only their
    // "meetingID" member. Note chunks are compact JSON in insertion order; the timeline is library form.
    void savePartialNoteChunks(const nlohmann::ordered_json& chunks, const MeetingArtifacts& artifacts) const;
    nlohmann::ordered_json loadPartialNoteChunks(const MeetingArtifacts& artifacts) const;
    void removePartialNoteChunks(const MeetingArtifacts& artifacts) const;
    void saveSpeakerTimeline(const nlohmann::json& timeline, const MeetingArtifacts& artifacts) const;
    std::optional<nlohmann::json> loadSpeakerTimeline(const MeetingArtifacts& artifacts) const;

    // The marker that notes were typed before the recording started.
    void markNotesBeforeRecording(const MeetingArtifacts& artifacts) const;
    bool notesWereTypedBeforeRecording(const MeetingArtifacts& artifacts) const;

    // Raw-record checks shared with sync, the index feed and the note tools.
    static std::optional<std::string> recordToSaveOver(const std::filesystem::path& metadataFile, const std::filesystem::path& folder);
    static std::optional<std::string> recordForSyncWrite(const std::filesystem::path& metadataFile, const std::filesystem::path& folder) {
        return recordToSaveOver(metadataFile, folder);
    }
    static bool metadataRequiresSomething(const std::filesystem::path& metadataFile);
    static bool requiresTag(std::string_view tag, std::string_view meetingJSON);
    static bool requiresIsDamaged(std::string_view meetingJSON);
    static std::vector<std::string> requiresValues(std::string_view meetingJSON);
    static std::vector<std::string> savedRequires(const std::vector<std::string>& copy, const std::vector<std::string>& onDisk,
                                                  const std::vector<std::string>& released);
    static bool holdsProtectedForm(const std::filesystem::path& folder);

    // The library form of the store's JSON files.
    static std::string encode(const nlohmann::json& value);

private:
    std::filesystem::path validatedFolder(const std::filesystem::path& folder) const;
    std::filesystem::path validatedTextTarget(const std::filesystem::path& target) const;
    template <typename Body>
    void guardedWrite(const std::filesystem::path& folder, const std::filesystem::path& target,
                      const std::filesystem::path& protectedName, bool announced, Body&& produceBytes) const;
    void checkMeetingIdentity(const std::filesystem::path& folder, const std::string& meetingIDText,
                              const std::filesystem::path& target) const;

    std::filesystem::path root_;
};

} // namespace lumivane
