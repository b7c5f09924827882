#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace lumivane {

// A rational media time stamp, `value / timescale` seconds, that may be invalid (no time known).
struct MediaTime {
    std::int64_t value = 0;
    std::int32_t timescale = 0;
    bool valid = false;

    static constexpr MediaTime make(std::int64_t value, std::int32_t timescale) {
        return MediaTime{value, timescale, timescale > 0};
    }
    static constexpr MediaTime invalid() { return MediaTime{}; }
    static MediaTime fromSeconds(double seconds, std::int32_t timescale = 1'000'000'000) {
        if (!std::isfinite(seconds)) return invalid();
        return make(static_cast<std::int64_t>(std::llround(seconds * timescale)), timescale);
    }

    // Seconds as a double; not finite when the time is invalid.
    double seconds() const {
        return valid ? static_cast<double>(value) / timescale : std::numeric_limits<double>::quiet_NaN();
    }

    // `a − b` in seconds; not finite when either is invalid. Exact in integers when the scales agree.
    friend double secondsBetween(const MediaTime& a, const MediaTime& b) {
        if (!a.valid || !b.valid) return std::numeric_limits<double>::quiet_NaN();
        if (a.timescale == b.timescale) return static_cast<double>(a.value - b.value) / a.timescale;
        return a.seconds() - b.seconds();
    }
};

} // namespace lumivane
