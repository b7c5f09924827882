#include "core/Edits/MeetingEditsStore.h"

#include "core/Library/LibraryWriteCoordinator.h"

#include <sys/stat.h>

namespace lumivane {

MeetingEdits loadEdits(const ArtifactStore& store, const MeetingArtifacts& artifacts, const Uuid& meetingID)
{
    struct stat info {};
    // lstat, so a link in place of the file reaches the guarded read and is refused there.
    if (::lstat(artifacts.edits().c_str(), &info) != 0) {
        return MeetingEdits(meetingID);
    }
    return MeetingEdits::decode(store.loadText(artifacts.edits()), meetingID);
}

MeetingEdits updateEdits(const ArtifactStore& store, const MeetingArtifacts& artifacts, const Uuid& meetingID,
                         const std::function<void(MeetingEdits&)>& change)
{
    return LibraryWriteCoordinator::withLock([&] {
        const auto current = loadEdits(store, artifacts, meetingID);
        auto changed = current;
        change(changed);
        if (changed != current) {
            store.saveText(changed.encoded(), artifacts.edits());
        }
        return changed;
    });
}

} // namespace lumivane
