#include "core/Library/SealedMovedKeys.h"

#include "core/Models/MeetingMetadata.h"
#include "core/json/JSONReading.h"
#include "core/json/JSONWriter.h"

namespace lumivane {

bool SealedMovedKeys::isEmpty() const {
    return attendeeNames.empty() && attendees.empty() && !prep && importedColumns.empty() && wordFixUndos.empty();
}

std::string SealedMovedKeys::plaintext() const {
    nlohmann::json object = nlohmann::json::object();
    if (!attendeeNames.empty() || !attendees.empty()) {
        nlohmann::json event = nlohmann::json::object();
        if (!attendeeNames.empty()) event["attendeeNames"] = attendeeNames;
        if (!attendees.empty()) {
            event["attendees"] = nlohmann::json::array();
            for (const auto& attendee : attendees) event["attendees"].push_back(attendee.toJSON());
        }
        object["calendarEvent"] = std::move(event);
    }
    if (prep) object["prep"] = prep->toJSON();
    if (!importedColumns.empty()) {
        object["importedColumns"] = nlohmann::json::array();
        for (const auto& column : importedColumns) object["importedColumns"].push_back(column.toJSON());
    }
    if (!wordFixUndos.empty()) {
        object["wordFixUndos"] = nlohmann::json::array();
        for (const auto& undo : wordFixUndos) object["wordFixUndos"].push_back(undo.toJSON());
    }
    object["v"] = 1;
    return writeJSON(object, JSONWriteOptions{false, true, false});
}

SealedMovedKeys SealedMovedKeys::read(std::string_view data) {
    const auto value = parseJSONText(data);
    if (!value.is_object()) throw JSONDecodingError({}, "Expected to decode a dictionary but found another value.");
    SealedMovedKeys keys;
    // Each list is read whole: one bad element empties that list only.
    auto readList = [](const nlohmann::json& object, const char* key, auto decode, auto& out) {
        const auto it = object.find(key);
        if (it == object.end() || !it->is_array()) return;
        try {
            std::remove_reference_t<decltype(out)> list;
            for (const auto& element : *it) list.push_back(decode(element));
            out = std::move(list);
        } catch (const JSONDecodingError&) {
        }
    };
    if (const auto event = value.find("calendarEvent"); event != value.end() && event->is_object()) {
        readList(*event, "attendeeNames", [](const nlohmann::json& e) {
            if (!e.is_string()) throw JSONDecodingError({}, "Expected to decode a string but found another value.");
            return e.get<std::string>();
        }, keys.attendeeNames);
        readList(*event, "attendees", [](const nlohmann::json& e) { return MeetingCalendarEvent::Attendee::fromJSON(e); }, keys.attendees);
    }
    if (const auto prep = value.find("prep"); prep != value.end()) {
        try {
            keys.prep = MeetingPrep::fromJSON(*prep);
        } catch (const JSONDecodingError&) {
        }
    }
    readList(value, "importedColumns", [](const nlohmann::json& e) { return ImportedColumn::fromJSON(e); }, keys.importedColumns);
    readList(value, "wordFixUndos", [](const nlohmann::json& e) { return WordFixUndo::fromJSON(e); }, keys.wordFixUndos);
    return keys;
}

std::optional<SealedMovedKeys> MeetingMetadata::removingSealedMovedKeys() {
    auto& record = *this;
    SealedMovedKeys keys;
    if (record.calendarEvent) {
        keys.attendeeNames = std::exchange(record.calendarEvent->attendeeNames, {});
        keys.attendees = std::exchange(record.calendarEvent->attendees, {});
    }
    keys.prep = std::exchange(record.prep, std::nullopt);
    keys.importedColumns = std::exchange(record.importedColumns, {});
    keys.wordFixUndos = std::exchange(record.wordFixUndos, {});
    if (keys.isEmpty()) return std::nullopt;
    return keys;
}

void MeetingMetadata::restoringSealedMovedKeys(const SealedMovedKeys& keys) {
    auto& record = *this;
    if (record.calendarEvent) {
        if (record.calendarEvent->attendeeNames.empty()) record.calendarEvent->attendeeNames = keys.attendeeNames;
        if (record.calendarEvent->attendees.empty()) record.calendarEvent->attendees = keys.attendees;
    }
    if (!record.prep) record.prep = keys.prep;
    if (record.importedColumns.empty()) record.importedColumns = keys.importedColumns;
    if (record.wordFixUndos.empty()) record.wordFixUndos = keys.wordFixUndos;
}

} // namespace lumivane
