#include "core/Models/MeetingMetadata.h"

#include "core/Localization/Localization.h"
#include "core/Processing/MeetingTitle.h"
#include "core/base/RawValue.h"
#include "core/base/Text.h"
#include "core/json/ISO8601Date.h"
#include "core/json/JSONReading.h"

#include <algorithm>

namespace lumivane {
namespace {

std::string requiredString(const JSONObjectReader& reader, std::string_view key) { return reader.string(key); }

} // namespace

std::string_view rawValue(MeetingStatus status) {
    switch (status) {
    case MeetingStatus::recording: return "recording";
    case MeetingStatus::paused: return "paused";
    case MeetingStatus::captured: return "captured";
    case MeetingStatus::processing: return "processing";
    case MeetingStatus::ready: return "ready";
    case MeetingStatus::failed: return "failed";
    }
    return "ready";
}

std::string_view rawValue(MeetingCaptureMode mode) {
    return mode == MeetingCaptureMode::conversation ? "conversation" : "inPerson";
}

std::string_view rawValue(NoteWriterKind kind) { return kind == NoteWriterKind::onDeviceModel ? "onDeviceModel" : "extractive"; }

template <>
std::optional<MeetingStatus> fromRaw<MeetingStatus>(std::string_view raw) {
    return fromRawAmong(allMeetingStatuses, raw);
}
template <>
std::optional<MeetingCaptureMode> fromRaw<MeetingCaptureMode>(std::string_view raw) {
    return fromRawAmong(allMeetingCaptureModes, raw);
}
template <>
std::optional<NoteWriterKind> fromRaw<NoteWriterKind>(std::string_view raw) {
    return fromRawAmong(allNoteWriterKinds, raw);
}

std::string displayName(MeetingCaptureMode mode) {
    return mode == MeetingCaptureMode::conversation ? L("Call") : L("In the room");
}

std::string_view promptName(MeetingCaptureMode mode) { return mode == MeetingCaptureMode::conversation ? "Call" : "In person"; }

nlohmann::json PendingResumedPart::toJSON() const {
    return {{"number", number},
            {"startedAt", ISO8601Date::format(startedAt)},
            {"endedAt", ISO8601Date::format(endedAt)},
            {"offsetMilliseconds", offsetMilliseconds},
            {"baseSegmentCount", baseSegmentCount},
            {"totalDurationSeconds", totalDurationSeconds}};
}

PendingResumedPart PendingResumedPart::fromJSON(const nlohmann::json& value, const std::string& path) {
    const JSONObjectReader reader(value, path);
    PendingResumedPart part;
    part.number = reader.integer("number");
    part.startedAt = reader.date("startedAt");
    part.endedAt = reader.date("endedAt");
    part.offsetMilliseconds = reader.integer("offsetMilliseconds");
    part.baseSegmentCount = reader.integer("baseSegmentCount");
    part.totalDurationSeconds = reader.number("totalDurationSeconds");
    return part;
}

MeetingMetadata::MeetingMetadata(Uuid id_, std::string title_, Instant startedAt_, std::optional<Instant> endedAt_,
                                 MeetingStatus status_, std::string templateID_, MeetingCaptureMode captureMode_,
                                 std::optional<Uuid> folderID_)
    : id(id_), title(std::move(title_)), startedAt(startedAt_), endedAt(endedAt_), status(status_),
      templateID(std::move(templateID_)), captureMode(captureMode_), folderID(folderID_) {}

const std::set<std::string>& MeetingMetadata::knownKeys() {
    static const std::set<std::string> keys{
        "id",           "title",           "startedAt",          "endedAt",          "status",
        "templateID",   "captureMode",     "folderID",           "consentAttestedAt", "importedFrom",
        "importSourceID", "noteWriter",    "enhancedNoteSource", "resumedAt",        "totalDurationSeconds",
        "pendingResumedPart", "enhancedNoteIsStale", "enhancedTemplateID", "calendarEvent", "titleIsUserOwned",
        "titleIsGuess", "keepOnDevice",    "awaitingKeep",       "upgradedToCallAt", "kind",
        "pinnedAt",     "wordFixUndos",    "transcriptionLanguage", "prep",          "importedColumns",
        "requires"};
    return keys;
}

std::optional<std::string> MeetingMetadata::cleanLanguage(const std::optional<std::string>& value) {
    if (!value) return std::nullopt;
    auto trimmed = trimmedWhitespaceAndNewlines(*value);
    if (trimmed.empty()) return std::nullopt;
    return trimmed;
}

bool MeetingMetadata::hasAutomaticTitle() const { return !titleIsUserOwned && MeetingTitle::isAutomatic(title); }

bool MeetingMetadata::canTakeAITitle() const {
    if (titleIsUserOwned) return false;
    return titleIsGuess || MeetingTitle::isAutomatic(title);
}

std::map<std::string, std::string> MeetingMetadata::unrecognizedValues() const {
    std::map<std::string, std::string> values;
    if (preservedStatus && preservedStatus->fallback == status) values["status"] = preservedStatus->raw;
    if (preservedCaptureMode && preservedCaptureMode->fallback == captureMode) values["captureMode"] = preservedCaptureMode->raw;
    if (preservedNoteWriter && preservedNoteWriter->fallback == noteWriter) values["noteWriter"] = preservedNoteWriter->raw;
    return values;
}

std::string MeetingMetadata::configurationLabel(std::string_view templateDisplayName) const {
    return displayName(captureMode) + " \xC2\xB7 " + std::string(templateDisplayName);
}

std::optional<double> MeetingMetadata::recordedDuration() const {
    if (totalDurationSeconds) return totalDurationSeconds;
    if (!endedAt) return std::nullopt;
    return std::max(0.0, *endedAt - startedAt);
}

double MeetingMetadata::recordedSecondsBeforeResume(std::optional<double> mainAudioDuration,
                                                    std::int64_t transcriptEndMilliseconds) const {
    if (totalDurationSeconds) return *totalDurationSeconds;
    if (mainAudioDuration && *mainAudioDuration > 0) return *mainAudioDuration;
    if (!endedAt) return static_cast<double>(std::max<std::int64_t>(0, transcriptEndMilliseconds)) / 1000.0;
    return std::max(0.0, *endedAt - startedAt);
}

nlohmann::json MeetingMetadata::toJSON() const {
    const auto held = unrecognizedValues();
    auto heldOr = [&](const char* key, std::string_view value) {
        const auto it = held.find(key);
        return it != held.end() ? it->second : std::string(value);
    };
    nlohmann::json object = nlohmann::json::object();
    object["id"] = id.uuidString();
    object["title"] = title;
    object["startedAt"] = ISO8601Date::format(startedAt);
    if (endedAt) object["endedAt"] = ISO8601Date::format(*endedAt);
    object["status"] = heldOr("status", rawValue(status));
    object["templateID"] = templateID;
    object["captureMode"] = heldOr("captureMode", rawValue(captureMode));
    if (folderID) object["folderID"] = folderID->uuidString();
    if (consentAttestedAt) object["consentAttestedAt"] = ISO8601Date::format(*consentAttestedAt);
    if (importedFrom) object["importedFrom"] = *importedFrom;
    if (importSourceID) object["importSourceID"] = *importSourceID;
    if (held.count("noteWriter")) object["noteWriter"] = held.at("noteWriter");
    else if (noteWriter) object["noteWriter"] = std::string(rawValue(*noteWriter));
    if (enhancedNoteSource) object["enhancedNoteSource"] = *enhancedNoteSource;
    if (resumedAt) {
        auto list = nlohmann::json::array();
        for (const auto& date : *resumedAt) list.push_back(ISO8601Date::format(date));
        object["resumedAt"] = std::move(list);
    }
    if (totalDurationSeconds) object["totalDurationSeconds"] = *totalDurationSeconds;
    if (pendingResumedPart) object["pendingResumedPart"] = pendingResumedPart->toJSON();
    if (enhancedNoteIsStale) object["enhancedNoteIsStale"] = true;
    if (enhancedTemplateID) object["enhancedTemplateID"] = *enhancedTemplateID;
    if (calendarEvent) object["calendarEvent"] = calendarEvent->toJSON();
    if (titleIsUserOwned) object["titleIsUserOwned"] = true;
    if (titleIsGuess) object["titleIsGuess"] = true;
    if (keepOnDevice) object["keepOnDevice"] = true;
    if (awaitingKeep) object["awaitingKeep"] = true;
    if (upgradedToCallAt) object["upgradedToCallAt"] = *upgradedToCallAt;
    if (kind) object["kind"] = *kind;
    if (pinnedAt) object["pinnedAt"] = ISO8601Date::format(*pinnedAt);
    if (!wordFixUndos.empty()) {
        auto list = nlohmann::json::array();
        for (const auto& undo : wordFixUndos) list.push_back(undo.toJSON());
        object["wordFixUndos"] = std::move(list);
    }
    if (transcriptionLanguage) object["transcriptionLanguage"] = *transcriptionLanguage;
    if (prep) object["prep"] = prep->toJSON();
    if (!importedColumns.empty()) {
        auto list = nlohmann::json::array();
        for (const auto& column : importedColumns) list.push_back(column.toJSON());
        object["importedColumns"] = std::move(list);
    }
    if (!requirements.empty()) object["requires"] = requirements;
    return object;
}

MeetingMetadata MeetingMetadata::fromJSON(const nlohmann::json& value) {
    const JSONObjectReader reader(value);
    MeetingMetadata record;
    record.id = reader.uuid("id");
    record.title = requiredString(reader, "title");
    record.startedAt = reader.date("startedAt");
    record.endedAt = reader.optionalDate("endedAt");

    const auto statusText = reader.string("status");
    if (auto status = fromRaw<MeetingStatus>(statusText)) {
        record.status = *status;
    } else {
        record.status = unknownStatusFallback;
        record.preservedStatus = PreservedRawValue<MeetingStatus>{statusText, unknownStatusFallback};
    }

    record.templateID = reader.optionalString("templateID").value_or(std::string(generalTemplateID));

    if (auto modeText = reader.optionalString("captureMode")) {
        if (auto mode = fromRaw<MeetingCaptureMode>(*modeText)) {
            record.captureMode = *mode;
        } else {
            record.captureMode = unknownCaptureModeFallback;
            record.preservedCaptureMode = PreservedRawValue<MeetingCaptureMode>{*modeText, unknownCaptureModeFallback};
        }
    }

    record.folderID = reader.optionalUuid("folderID");
    record.consentAttestedAt = reader.optionalDate("consentAttestedAt");
    record.importedFrom = reader.optionalString("importedFrom");
    record.importSourceID = reader.optionalString("importSourceID");

    if (auto writerText = reader.optionalString("noteWriter")) {
        if (auto writer = fromRaw<NoteWriterKind>(*writerText)) {
            record.noteWriter = *writer;
        } else {
            record.preservedNoteWriter = PreservedRawValue<std::optional<NoteWriterKind>>{*writerText, std::nullopt};
        }
    }

    record.enhancedNoteSource = reader.optionalString("enhancedNoteSource");
    if (!reader.isAbsentOrNull("resumedAt")) {
        const auto& list = *reader.find("resumedAt");
        if (!list.is_array()) reader.fail("resumedAt", "Expected to decode an array but found another value.");
        std::vector<Instant> dates;
        for (const auto& element : list) {
            const auto date = element.is_string() ? ISO8601Date::parse(element.get<std::string>()) : std::nullopt;
            if (!date) reader.fail("resumedAt", "Expected date string to be ISO8601-formatted.");
            dates.push_back(*date);
        }
        record.resumedAt = std::move(dates);
    }
    record.totalDurationSeconds = reader.optionalNumber("totalDurationSeconds");
    if (!reader.isAbsentOrNull("pendingResumedPart")) {
        record.pendingResumedPart = PendingResumedPart::fromJSON(*reader.find("pendingResumedPart"));
    }
    record.enhancedNoteIsStale = reader.optionalBoolean("enhancedNoteIsStale").value_or(false);
    record.enhancedTemplateID = reader.optionalString("enhancedTemplateID");

    if (!reader.isAbsentOrNull("calendarEvent")) {
        try {
            record.calendarEvent = MeetingCalendarEvent::fromJSON(*reader.find("calendarEvent"));
        } catch (const JSONDecodingError&) {
            record.calendarEvent.reset();
        }
    }

    record.titleIsUserOwned = reader.optionalBoolean("titleIsUserOwned").value_or(false);
    record.titleIsGuess = reader.optionalBoolean("titleIsGuess").value_or(false);

    // A damaged switch keeps the meeting away from online models rather than releasing it.
    if (const auto* keep = reader.find("keepOnDevice")) record.keepOnDevice = keep->is_boolean() ? keep->get<bool>() : true;

    if (const auto* awaiting = reader.find("awaitingKeep"); awaiting != nullptr && awaiting->is_boolean()) {
        record.awaitingKeep = awaiting->get<bool>();
    }
    if (const auto* upgraded = reader.find("upgradedToCallAt"); upgraded != nullptr) record.upgradedToCallAt = jsonNumber(*upgraded);
    if (const auto* kindValue = reader.find("kind"); kindValue != nullptr && kindValue->is_string()) {
        record.kind = kindValue->get<std::string>();
    }
    if (const auto* pinned = reader.find("pinnedAt"); pinned != nullptr && pinned->is_string()) {
        record.pinnedAt = ISO8601Date::parse(pinned->get<std::string>());
    }
    record.wordFixUndos = WordFixUndo::lenientList(value, "wordFixUndos");
    if (const auto* language = reader.find("transcriptionLanguage"); language != nullptr && language->is_string()) {
        record.transcriptionLanguage = cleanLanguage(language->get<std::string>());
    }
    if (const auto* prep = reader.find("prep"); prep != nullptr && !prep->is_null()) {
        try {
            record.prep = MeetingPrep::fromJSON(*prep);
        } catch (const JSONDecodingError&) {
            record.prep.reset();
        }
    }
    record.importedColumns = ImportedColumn::lenientList(value, "importedColumns");

    if (const auto* tags = reader.find("requires")) {
        bool readable = tags->is_array();
        std::vector<std::string> list;
        if (readable) {
            for (const auto& tag : *tags) {
                if (!tag.is_string() || tag.get<std::string>().empty()) {
                    readable = false;
                    break;
                }
                list.push_back(tag.get<std::string>());
            }
        }
        record.requirements = readable ? std::move(list) : std::vector<std::string>{std::string(unreadableRequirement)};
    }
    return record;
}

} // namespace lumivane
