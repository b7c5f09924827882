#include "storage/StorageText.h"

#include <cmath>
#include <limits>

namespace lumivane::storage {

std::string placeholders(std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0) text += ',';
        text += '?';
    }
    return text;
}

std::int64_t flooredMilliseconds(Instant instant) {
    const double value = std::floor(instant.secondsSince1970() * 1000.0);
    if (std::isnan(value)) return 0;
    if (value < -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
    if (value >= 9223372036854775808.0) return std::numeric_limits<std::int64_t>::max();
    return static_cast<std::int64_t>(value);
}

} // namespace lumivane::storage
