#pragma once

#include "core/base/Instant.h"
#include "core/base/Uuid.h"
#include "storage/HubItemSource.h"

#include <cstdint>
#include <string>

namespace lumivane {

// An open to-do of a meeting's note as the home pane lists it. Identity is `id`, the index's to-do
// row identifier ("<MEETING-ID>.<written|own>.<ordinal>").
struct OpenActionItem {
    std::string id;
    Uuid meetingID;
    std::string meetingTitle;
    Instant startedAt;
    std::string text;
    std::int64_t blockIndex = 0;
    std::int64_t itemIndex = 0;
    HubItemSource source = HubItemSource::written;
    std::int64_t occurrence = 0;

    bool operator==(const OpenActionItem&) const = default;
};

} // namespace lumivane
