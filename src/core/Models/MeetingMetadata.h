#pragma once

#include "core/Import/ImportedColumn.h"
#include "core/Models/AudioChannel.h"
#include "core/Models/MeetingCalendarEvent.h"
#include "core/Templates/MeetingPrep.h"
#include "core/Words/WordFixUndo.h"
#include "core/base/Instant.h"
#include "core/base/RawValue.h"
#include "core/base/Uuid.h"

#include <nlohmann/json.hpp>

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace lumivane {

struct SealedMovedKeys;

enum class MeetingStatus { recording, paused, captured, processing, ready, failed };
enum class MeetingCaptureMode { conversation, inPerson };
enum class NoteWriterKind { onDeviceModel, extractive };

inline constexpr std::array<MeetingStatus, 6> allMeetingStatuses{MeetingStatus::recording, MeetingStatus::paused,
                                                                 MeetingStatus::captured,  MeetingStatus::processing,
                                                                 MeetingStatus::ready,     MeetingStatus::failed};
inline constexpr std::array<MeetingCaptureMode, 2> allMeetingCaptureModes{MeetingCaptureMode::conversation,
                                                                          MeetingCaptureMode::inPerson};
inline constexpr std::array<NoteWriterKind, 2> allNoteWriterKinds{NoteWriterKind::onDeviceModel, NoteWriterKind::extractive};

std::string_view rawValue(MeetingStatus status);
std::string_view rawValue(MeetingCaptureMode mode);
std::string_view rawValue(NoteWriterKind kind);
template <>
std::optional<MeetingStatus> fromRaw<MeetingStatus>(std::string_view raw);
template <>
std::optional<MeetingCaptureMode> fromRaw<MeetingCaptureMode>(std::string_view raw);
template <>
std::optional<NoteWriterKind> fromRaw<NoteWriterKind>(std::string_view raw);

// "Call" or "In the room", localised.
std::string displayName(MeetingCaptureMode mode);
// "Call" or "In person": fixed English for requests to AI models.
std::string_view promptName(MeetingCaptureMode mode);

// An enumeration text this build does not know, kept with the value the record holds in its place.
template <typename Value>
struct PreservedRawValue {
    std::string raw;
    Value fallback;
    bool operator==(const PreservedRawValue&) const = default;
};

// A recorded but not yet processed part of a resumed meeting.
struct PendingResumedPart {
    std::int64_t number = 2;
    Instant startedAt;
    Instant endedAt;
    std::int64_t offsetMilliseconds = 0;
    std::int64_t baseSegmentCount = 0;
    double totalDurationSeconds = 0;

    bool operator==(const PendingResumedPart&) const = default;

    nlohmann::json toJSON() const;
    static PendingResumedPart fromJSON(const nlohmann::json& value, const std::string& path = "pendingResumedPart");
};

// The record of one meeting or free-standing note: meeting.json.
struct MeetingMetadata {
    Uuid id;
    std::string title;
    Instant startedAt;
    std::optional<Instant> endedAt;
    MeetingStatus status = MeetingStatus::recording;
    std::string templateID;
    MeetingCaptureMode captureMode = MeetingCaptureMode::conversation;
    std::optional<Uuid> folderID;
    std::optional<Instant> consentAttestedAt;
    std::optional<std::string> importedFrom;
    std::optional<std::string> importSourceID;
    std::optional<NoteWriterKind> noteWriter;
    std::optional<std::string> enhancedNoteSource;
    std::optional<std::vector<Instant>> resumedAt;
    std::optional<double> totalDurationSeconds;
    std::optional<PendingResumedPart> pendingResumedPart;
    bool enhancedNoteIsStale = false;
    std::optional<std::string> enhancedTemplateID;
    std::optional<MeetingCalendarEvent> calendarEvent;
    bool titleIsUserOwned = false;
    bool titleIsGuess = false;
    bool keepOnDevice = false;
    bool awaitingKeep = false;
    std::optional<double> upgradedToCallAt;
    std::optional<std::string> kind;
    std::optional<Instant> pinnedAt;
    std::optional<std::string> transcriptionLanguage;
    std::vector<WordFixUndo> wordFixUndos;
    std::optional<MeetingPrep> prep;
    std::vector<ImportedColumn> importedColumns;
    std::vector<std::string> requirements; // JSON key "requires" (a C++ keyword)
    std::optional<PreservedRawValue<MeetingStatus>> preservedStatus;
    std::optional<PreservedRawValue<MeetingCaptureMode>> preservedCaptureMode;
    std::optional<PreservedRawValue<std::optional<NoteWriterKind>>> preservedNoteWriter;

    static constexpr std::string_view noteKind = "note";
    static constexpr std::string_view unreadableRequirement = "unreadable";
    static constexpr MeetingStatus unknownStatusFallback = MeetingStatus::ready;
    static constexpr MeetingCaptureMode unknownCaptureModeFallback = MeetingCaptureMode::conversation;
    static constexpr std::string_view generalTemplateID = "general";

    MeetingMetadata() = default;
    // The given values; `transcriptionLanguage` goes through cleanLanguage.
    MeetingMetadata(Uuid id, std::string title, Instant startedAt, std::optional<Instant> endedAt, MeetingStatus status,
                    std::string templateID, MeetingCaptureMode captureMode, std::optional<Uuid> folderID = std::nullopt);

    // The 31 JSON keys this record owns.
    static const std::set<std::string>& knownKeys();
    static std::optional<std::string> cleanLanguage(const std::optional<std::string>& value);
    void setTranscriptionLanguage(const std::optional<std::string>& value) { transcriptionLanguage = cleanLanguage(value); }

    bool isNote() const { return kind && *kind == noteKind; }
    bool isFreeNote() const { return isNote() && !calendarEvent; }
    bool hasAutomaticTitle() const;
    bool canTakeAITitle() const;
    bool hasProtectedText() const { return !requirements.empty(); }
    // The held enumeration texts that the next encoding writes back, by JSON key.
    std::map<std::string, std::string> unrecognizedValues() const;
    // The capture mode's display name, " · ", the template's display name.
    std::string configurationLabel(std::string_view templateDisplayName) const;

    // Resumed recording parts: only a ready meeting recorded here with no part pending can be resumed.
    bool isResumable() const { return !importedFrom && status == MeetingStatus::ready && !pendingResumedPart; }
    // totalDurationSeconds, else endedAt − startedAt (at least 0), else none.
    std::optional<double> recordedDuration() const;
    // The seconds recorded before a new part, from the record, the measured main audio or the transcript.
    double recordedSecondsBeforeResume(std::optional<double> mainAudioDuration, std::int64_t transcriptEndMilliseconds) const;

    // A sealed meeting's plain file never holds its attendees, prep, imported columns or word-fix
    // undos: moves them out of the record (nothing when there was nothing to move)…
    std::optional<SealedMovedKeys> removingSealedMovedKeys();
    // …and puts moved values back where the record has none.
    void restoringSealedMovedKeys(const SealedMovedKeys& keys);

    bool operator==(const MeetingMetadata&) const = default;

    // The JSON object of meeting.json (members this record owns only).
    nlohmann::json toJSON() const;
    // Throws JSONDecodingError for a missing required member or a malformed strict one.
    static MeetingMetadata fromJSON(const nlohmann::json& value);
};

} // namespace lumivane
