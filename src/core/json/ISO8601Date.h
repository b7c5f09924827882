#pragma once

#include "core/base/Instant.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace lumivane {

// The date form of the library's JSON files: an internet date-time in UTC with whole seconds,
// "2025-03-14T08:30:05Z". Writing drops the fraction of a second (rounding down); reading accepts
// exactly this form (no fraction, no offset other than "Z", years 0000-9999) and nothing else.
struct ISO8601Date {
    static std::string format(Instant instant);
    static std::optional<Instant> parse(std::string_view text);
};

// Proleptic Gregorian calendar arithmetic in UTC, shared by the date codecs.
std::int64_t daysFromCivil(std::int64_t year, unsigned month, unsigned day);
void civilFromDays(std::int64_t days, std::int64_t& year, unsigned& month, unsigned& day);

} // namespace lumivane
