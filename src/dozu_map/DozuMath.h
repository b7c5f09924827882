#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace lumivane {

// The dozu's exact arithmetic: integers only, so every device computes the same days and orders.
struct DozuMath {
    // Days since 1970-01-01 of a proleptic Gregorian date (month 1-12).
    static std::int64_t daysFromCivil(std::int64_t year, std::int64_t month, std::int64_t day);
    // "yyyy-MM-dd" of a day number; the year padded with zeros to at least four digits.
    static std::string dayString(std::int64_t dayNumber);
    // Byte-wise order of the UTF-8 texts, a proper prefix first.
    static bool utf8Less(std::string_view a, std::string_view b);
};

} // namespace lumivane
