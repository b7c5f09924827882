#include "app/Model/RecoverableRecordingNotice.h"

#include "audio/AudioCaptureRecovery.h"
#include "platform/defaults/UserDefaults.h"

#include <algorithm>
#include <set>

namespace lumivane {

std::vector<MeetingListItem>
RecoverableRecordingNotice::eligible(const std::vector<MeetingListItem>& items,
                                     const std::function<bool(const MeetingListItem&)>& hasAudio) {
    std::vector<MeetingListItem> selected;
    for (const auto& item : items) {
        const auto status = item.metadata.status;
        if ((status == MeetingStatus::recording || status == MeetingStatus::paused) && hasAudio(item))
            selected.push_back(item);
    }
    std::stable_sort(selected.begin(), selected.end(),
                     [](const MeetingListItem& a, const MeetingListItem& b) {
                         return a.metadata.startedAt > b.metadata.startedAt;
                     });
    return selected;
}

std::vector<MeetingListItem> RecoverableRecordingNotice::newlyFound(const std::vector<MeetingListItem>& items,
                                                                    UserDefaults& defaults) {
    std::set<std::string> shown;
    if (const auto stored = defaults.value(shownKey); stored && stored->is_array()) {
        const bool allTexts = std::all_of(stored->begin(), stored->end(),
                                          [](const nlohmann::json& v) { return v.is_string(); });
        if (allTexts) {
            for (const auto& value : *stored)
                shown.insert(value.get<std::string>());
        }
    }
    std::vector<MeetingListItem> found;
    for (const auto& item : items) {
        if (!shown.count(item.id().uuidString()))
            found.push_back(item);
    }
    if (found.empty())
        return found;
    for (const auto& item : found)
        shown.insert(item.id().uuidString());
    defaults.setValue(shownKey, nlohmann::json(std::vector<std::string>(shown.begin(), shown.end())));
    return found;
}

bool RecoverableRecordingNotice::hasRecoverableAudio(const MeetingListItem& item) {
    return AudioCaptureRecovery::hasRecoverableChunks(item.artifacts.microphoneAudio()) ||
           AudioCaptureRecovery::hasRecoverableChunks(item.artifacts.systemAudio());
}

} // namespace lumivane
