#include "app/ProcessingQueue.h"

#include <algorithm>
#include <system_error>

namespace lumivane {

bool ProcessingQueue::contains(const Uuid& meetingID) const {
    return std::any_of(entries.begin(), entries.end(), [&](const Entry& entry) { return entry.id == meetingID; });
}

bool ProcessingQueue::enqueue(const Uuid& meetingID, bool automatic, bool first) {
    const auto found =
        std::find_if(entries.begin(), entries.end(), [&](const Entry& entry) { return entry.id == meetingID; });
    if (found != entries.end()) {
        if (first)
            std::rotate(entries.begin(), found, found + 1);
        return false;
    }
    if (first)
        entries.insert(entries.begin(), Entry{meetingID, automatic});
    else
        entries.push_back(Entry{meetingID, automatic});
    return true;
}

void ProcessingQueue::remove(const Uuid& meetingID) {
    std::erase_if(entries, [&](const Entry& entry) { return entry.id == meetingID; });
}

bool ProcessingQueue::needsNote(const MeetingListItem& item) {
    if (item.metadata.awaitingKeep)
        return false;
    std::error_code error;
    const auto& artifacts = item.artifacts;
    return std::filesystem::exists(artifacts.transcript(), error) &&
           !std::filesystem::exists(artifacts.enhancedNotes(), error) &&
           !std::filesystem::exists(artifacts.smartSummary(), error);
}

} // namespace lumivane
