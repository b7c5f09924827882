#pragma once

#include "core/base/Instant.h"
#include "storage/HubTodoRow.h"

#include <optional>
#include <string>

namespace lumivane {

// One ticked to-do with the time it was first seen ticked (absent when nobody knows).
struct HubDoneTodoRow {
    HubTodoRow row;
    std::optional<Instant> doneAt;

    std::string id() const { return row.id(); }

    bool operator==(const HubDoneTodoRow&) const = default;
};

} // namespace lumivane
