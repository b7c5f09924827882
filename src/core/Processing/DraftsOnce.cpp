#include "core/Processing/DraftsOnce.h"

#include "core/OnDeviceNotes/NoteWorkCache.h"

namespace lumivane {

std::optional<StoredNoteChunks> DraftsOnce::value(const RunContext& context) {
    std::optional<StoredNoteChunks> drafts;
    {
        std::lock_guard lock(lock_);
        if (!loaded_) {
            if (load_) drafts_ = load_();
            loaded_ = true;
        }
        drafts = drafts_;
    }
    if (const auto cache = NoteWorkCache::current(context, meetingID_)) cache->adopt(drafts);
    return drafts;
}

} // namespace lumivane
