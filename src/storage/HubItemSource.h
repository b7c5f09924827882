#pragma once

#include "core/base/RawValue.h"

#include <optional>
#include <string_view>

namespace lumivane {

// Which note of a meeting a to-do or decision was read from: the written note or the user's own note.
enum class HubItemSource { written, own };

inline std::string_view rawValue(HubItemSource source) {
    return source == HubItemSource::written ? "written" : "own";
}

template <>
inline std::optional<HubItemSource> fromRaw<HubItemSource>(std::string_view raw) {
    if (raw == "written") return HubItemSource::written;
    if (raw == "own") return HubItemSource::own;
    return std::nullopt;
}

} // namespace lumivane
