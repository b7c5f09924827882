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
    // Adds the meeting at the end, or at the front when `first`; true when added. A meeting already
    // waiting keeps its entry (and its automatic flag), moved to the front when `first`.
    bool enqueue(const Uuid& meetingID, bool automatic, bool first);
    // Removes every entry of the meeting; the others keep their order.
    void remove(const Uuid& meetingID);
    // Whether a listed meeting still needs a note: not awaiting the keep decision, its transcript saved
    // and no written note yet.
    static bool needsNote(const MeetingListItem& item);
};

} // namespace lumivane
