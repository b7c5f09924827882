#pragma once

#include "core/OnDeviceNotes/StoredNoteChunks.h"
#include "core/base/Uuid.h"
#include "core/concurrency/RunContext.h"

#include <functional>
#include <mutex>
#include <optional>

namespace lumivane {

// The chunk notes an earlier run of a meeting saved, loaded at most once, on first demand, and shared by
// the tasks of one processing run (merging ahead and the note step). Each caller's current work cache
// for the meeting adopts them.
class DraftsOnce {
public:
    // Never throws; nothing when there are no drafts.
    using Load = std::function<std::optional<StoredNoteChunks>()>;

    DraftsOnce(Load load, Uuid meetingID) : load_(std::move(load)), meetingID_(meetingID) {}
    DraftsOnce(const DraftsOnce&) = delete;
    DraftsOnce& operator=(const DraftsOnce&) = delete;

    // A second caller waits for the first caller's load and gets the same drafts.
    std::optional<StoredNoteChunks> value(const RunContext& context);

private:
    Load load_;
    Uuid meetingID_;
    std::mutex lock_;
    bool loaded_ = false;
    std::optional<StoredNoteChunks> drafts_;
};

} // namespace lumivane
