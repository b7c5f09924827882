#pragma once

#include "core/base/Uuid.h"
#include "storage/HubItemSource.h"

#include <cstdint>
#include <optional>
#include <string>

namespace lumivane {

// One open to-do as the index stores it.
struct HubTodoRow {
    Uuid meetingID;
    HubItemSource source = HubItemSource::written;
    std::int64_t ordinal = 0;
    std::int64_t blockIndex = 0;
    std::int64_t itemIndex = 0;
    std::string text;
    std::optional<std::int64_t> seconds;

    // Identity for lists: "<MEETING-UUID>.<source>.<ordinal>".
    std::string id() const {
        return meetingID.uuidString() + "." + std::string(rawValue(source)) + "." + std::to_string(ordinal);
    }

    bool operator==(const HubTodoRow&) const = default;
};

} // namespace lumivane
