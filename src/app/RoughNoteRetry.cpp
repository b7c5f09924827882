#include "app/RoughNoteRetry.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

namespace lumivane {

namespace {

// Seconds from 1970-01-01 to 2001-01-01, the reference date of stored records.
constexpr double referenceDateOffset = 978307200;

} // namespace

std::string RoughNoteRetry::Record::encoded() const {
    nlohmann::json object = {{"attempts", attempts}, {"last", last.secondsSince1970() - referenceDateOffset}};
    return object.dump();
}

std::optional<RoughNoteRetry::Record> RoughNoteRetry::Record::decoded(const std::string& bytes) {
    const auto object = nlohmann::json::parse(bytes, nullptr, false);
    if (!object.is_object())
        return std::nullopt;
    const auto attempts = object.find("attempts");
    const auto last = object.find("last");
    if (attempts == object.end() || last == object.end() || !attempts->is_number_integer() || !last->is_number())
        return std::nullopt;
    const double seconds = last->get<double>();
    if (!std::isfinite(seconds))
        return std::nullopt;
    return Record{attempts->get<std::int64_t>(), Instant::fromSecondsSince1970(seconds + referenceDateOffset)};
}

std::vector<MeetingListItem>
RoughNoteRetry::candidates(const std::vector<MeetingListItem>& meetings, const std::optional<Uuid>& selected,
                           const std::map<Uuid, Record>& records, Instant now,
                           const std::function<bool(const std::filesystem::path&)>& fileExists) {
    std::vector<MeetingListItem> found;
    for (const auto& item : meetings) {
        const auto& metadata = item.metadata;
        if (metadata.status != MeetingStatus::ready || metadata.noteWriter != NoteWriterKind::extractive)
            continue;
        if (!fileExists(item.artifacts.transcript()) || fileExists(item.artifacts.enhancedNotes()))
            continue;
        const double age = now - metadata.startedAt;
        if (age < 0 || age > maximumAgeSeconds)
            continue;
        if (const auto record = records.find(item.id()); record != records.end()) {
            if (record->second.attempts >= maximumAttempts || now - record->second.last < minimumSecondsApart)
                continue;
        }
        found.push_back(item);
    }
    std::stable_sort(found.begin(), found.end(), [&](const MeetingListItem& a, const MeetingListItem& b) {
        const bool aSelected = selected == a.id();
        const bool bSelected = selected == b.id();
        if (aSelected != bSelected)
            return aSelected;
        if (a.metadata.startedAt != b.metadata.startedAt)
            return a.metadata.startedAt > b.metadata.startedAt;
        return a.id().uuidString() < b.id().uuidString();
    });
    return found;
}

} // namespace lumivane
