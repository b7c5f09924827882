#pragma once

#include "core/Library/ArtifactStore.h"
#include "core/Library/MeetingArtifacts.h"
#include "core/Models/MeetingMetadata.h"

#include <optional>

namespace lumivane {

// The one place in the cloud AI layer that writes a meeting's keep-on-device mark. Marking a meeting
// kept saves first, then revokes the cloud clearances that cover it (stopping their requests), then
// tells the other outbound features.
struct KeepOnDeviceSwitch {
    // The saved record, or nothing when the folder holds another meeting. Throws the store's errors.
    static std::optional<MeetingMetadata> set(bool keep, const Uuid& meetingID, const MeetingArtifacts& artifacts,
                                              const ArtifactStore& store);
};

} // namespace lumivane
