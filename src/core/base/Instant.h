#pragma once

#include <compare>

namespace lumivane {

// A point in wall-clock time, as seconds since 1970-01-01T00:00:00Z (fractions kept).
class Instant {
public:
    constexpr Instant() = default;
    static constexpr Instant fromSecondsSince1970(double seconds) { return Instant(seconds); }

    constexpr double secondsSince1970() const { return seconds_; }

    constexpr Instant operator+(double seconds) const { return Instant(seconds_ + seconds); }
    constexpr Instant operator-(double seconds) const { return Instant(seconds_ - seconds); }
    constexpr double operator-(Instant other) const { return seconds_ - other.seconds_; }

    constexpr auto operator<=>(const Instant&) const = default;

private:
    constexpr explicit Instant(double seconds) : seconds_(seconds) {}
    double seconds_ = 0;
};

} // namespace lumivane
