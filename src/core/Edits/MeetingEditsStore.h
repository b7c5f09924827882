#pragma once

#include "core/Edits/MeetingEdits.h"
#include "core/Library/ArtifactStore.h"
#include "core/Library/MeetingArtifacts.h"

#include <functional>

namespace lumivane {

// The edits of a meeting folder through the store's guarded text read: empty edits when there is no
// file. Throws the store's errors, MeetingEditsError and JSONDecodingError.
MeetingEdits loadEdits(const ArtifactStore& store, const MeetingArtifacts& artifacts, const Uuid& meetingID);

// Reads, changes and writes "edits.json" as one step under the library write lock; writes nothing
// when the change changes nothing. Returns the edits after the change.
MeetingEdits updateEdits(const ArtifactStore& store, const MeetingArtifacts& artifacts, const Uuid& meetingID,
                         const std::function<void(MeetingEdits&)>& change);

} // namespace lumivane
