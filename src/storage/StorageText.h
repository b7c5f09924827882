#pragma once

#include "core/base/Instant.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumivane::storage {

// The text and number helpers the index code shares.

// A list of `count` question marks joined by ",": the placeholders of an IN list.
std::string placeholders(std::size_t count);

// Milliseconds since 1970 rounded down, saturating at the ends of the signed 64-bit range (0 for NaN).
std::int64_t flooredMilliseconds(Instant instant);

// The instant of a stored millisecond count.
inline Instant instantFromMilliseconds(std::int64_t milliseconds) {
    return Instant::fromSecondsSince1970(static_cast<double>(milliseconds) / 1000.0);
}

// A stored `seconds` value: absent for absent or negative values (the schema takes NULL or >= 0).
inline std::optional<std::int64_t> storableSeconds(std::optional<std::int64_t> seconds) {
    if (!seconds || *seconds < 0) return std::nullopt;
    return seconds;
}

} // namespace lumivane::storage
