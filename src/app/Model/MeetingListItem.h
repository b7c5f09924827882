#pragma once

#include "core/Library/MeetingArtifacts.h"
#include "core/Models/MeetingMetadata.h"

namespace lumivane {

// One meeting or free-standing note as the lists show it. Identity only: a change is published by
// replacing the item in the model's meeting list.
struct MeetingListItem {
    MeetingMetadata metadata;
    MeetingArtifacts artifacts;

    const Uuid& id() const { return metadata.id; }
};

} // namespace lumivane
