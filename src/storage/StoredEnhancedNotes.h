#pragma once

#include "core/base/Instant.h"
#include "core/base/Uuid.h"

#include <string>

namespace lumivane {

// A meeting's written note as the index holds it.
struct StoredEnhancedNotes {
    Uuid meetingID;
    std::string markdown;
    Instant enhancedAt;

    bool operator==(const StoredEnhancedNotes&) const = default;
};

} // namespace lumivane
