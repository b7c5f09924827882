#pragma once

#include "app/Model/MeetingListItem.h"

#include <functional>
#include <string_view>
#include <vector>

namespace lumivane {

class UserDefaults;

// Which meetings cut off by a crash still hold recoverable audio, and which of them the user has not
// been told about yet.
struct RecoverableRecordingNotice {
    static constexpr std::string_view shownKey = "notices.recoverableShown";

    // Items left "recording" or "paused" whose audio survives, later start first (stable).
    static std::vector<MeetingListItem> eligible(const std::vector<MeetingListItem>& items,
                                                 const std::function<bool(const MeetingListItem&)>& hasAudio);
    // The items not announced before, in list order; records them as announced.
    static std::vector<MeetingListItem> newlyFound(const std::vector<MeetingListItem>& items,
                                                   UserDefaults& defaults);
    // The chunk test the model uses: the microphone's chunks, else the call audio's.
    static bool hasRecoverableAudio(const MeetingListItem& item);
};

} // namespace lumivane
