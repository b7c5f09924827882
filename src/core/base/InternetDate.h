#pragma once

#include "core/base/Instant.h"

#include <optional>
#include <string>
#include <string_view>

namespace lumivane {

// ISO 8601 internet date-time in UTC at whole seconds ("2025-03-04T09:15:00Z"); the fraction of a
// second is dropped toward the past.
std::string formatInternetDate(Instant instant);

// Reads "YYYY-MM-DDTHH:MM:SS" followed by "Z" or a numeric offset ("+01:00"). With `allowFraction`,
// fractional seconds ("…:00.250Z") are read too; without it they make the text unreadable.
std::optional<Instant> parseInternetDate(std::string_view text, bool allowFraction = false);

} // namespace lumivane
