#include "app/RoughNoteRetry.h"

#include <algorithm>
#include <cmath>

namespace lumivane {

std::vector<MeetingListItem>
RoughNoteRetry::candidates(const std::vector<MeetingListItem>& meetings, const std::optional<Uuid>& selected,
                           const std::map<Uuid, RoughRetryRecord>& records, Instant now,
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
