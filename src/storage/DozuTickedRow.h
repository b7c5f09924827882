#pragma once

#include "core/base/Instant.h"
#include "core/base/Uuid.h"

#include <optional>

namespace lumivane {

// One ticked to-do of the whole-library read for the dozu: its meeting and when it was first seen ticked.
struct DozuTickedRow {
    Uuid meetingID;
    std::optional<Instant> doneAt;

    bool operator==(const DozuTickedRow&) const = default;
};

} // namespace lumivane
