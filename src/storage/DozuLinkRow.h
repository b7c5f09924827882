#pragma once

#include "core/base/Uuid.h"

#include <cstdint>
#include <optional>

namespace lumivane {

// One stored link, as the whole-library read for the dozu gives it.
struct DozuLinkRow {
    Uuid fromID;
    Uuid toID;
    std::optional<std::int64_t> seconds;

    bool operator==(const DozuLinkRow&) const = default;
};

} // namespace lumivane
