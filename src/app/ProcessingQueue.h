#pragma once

#include "app/Model/MeetingListItem.h"
#include "core/base/Uuid.h"

#include <vector>

namespace lumivane {

// Finished, imported and resumed meetings waiting, in order, for this computer to transcribe them and
// write their notes.
struct ProcessingQueue {
    struct Entry {
        Uuid id;
        // Queued by the app itself rather than by the user.
        bool automatic = false;
        bool operator==(const Entry&) const = default;
    };

    std::vector<Entry> entries;

    bool contains(const Uuid& meetingID) const;
    // Whether a listed meeting still needs a note: it has no written note yet.
    static bool needsNote(const MeetingListItem& item);
};

} // namespace lumivane
