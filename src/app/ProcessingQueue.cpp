#include "app/ProcessingQueue.h"

#include <algorithm>
#include <system_error>

namespace lumivane {

bool ProcessingQueue::contains(const Uuid& meetingID) const {
    return std::any_of(entries.begin(), entries.end(), [&](const Entry& entry) { return entry.id == meetingID; });
}

bool ProcessingQueue::needsNote(const MeetingListItem& item) {
    std::error_code error;
    const auto& directory = item.artifacts.directory();
    return !std::filesystem::exists(directory / "enhanced.md", error) &&
           !std::filesystem::exists(directory / "smart-summary.md", error);
}

} // namespace lumivane
