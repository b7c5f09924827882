#pragma once

#include "core/base/Instant.h"

#include <optional>
#include <string_view>

namespace lumivane {

// Reads an ISO 8601 internet date-time more leniently than ISO8601Date: "YYYY-MM-DDTHH:MM:SS"
// followed by "Z" or a numeric offset ("+01:00"); with `allowFraction`, fractional seconds
// ("…:00.250Z") as well. Dates are written with ISO8601Date::format.
std::optional<Instant> parseInternetDate(std::string_view text, bool allowFraction = false);

} // namespace lumivane
