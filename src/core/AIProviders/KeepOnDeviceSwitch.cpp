#include "core/AIProviders/KeepOnDeviceSwitch.h"

#include "core/AIProviders/CloudAIGate.h"
#include "core/KeepOnDevice/OutboundGate.h"

namespace lumivane {

std::optional<MeetingMetadata> KeepOnDeviceSwitch::set(bool keep, const Uuid& meetingID,
                                                       const MeetingArtifacts& artifacts, const ArtifactStore& store) {
    MeetingMetadata metadata = store.loadMetadata(artifacts);
    if (metadata.id != meetingID) return std::nullopt;
    metadata.keepOnDevice = keep;
    // Only turning the mark off may release a kept mark already on disk.
    store.save(metadata, artifacts, /*releasingKeepOnDevice=*/!keep);
    if (keep) {
        CloudAIGate::revokeLiveClearances(meetingID);
        OutboundRevocations::meetingBecameKept(meetingID);
    }
    return metadata;
}

} // namespace lumivane
