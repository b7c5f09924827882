#pragma once

#include "core/base/Instant.h"

#include <chrono>
#include <stop_token>

namespace lumivane {

using Duration = std::chrono::nanoseconds;

class Deadline;

// Time as the rest of the code sees it. Wall time is for records; intervals, time-outs and sleeps run on
// the uptime clock, which keeps counting while the computer sleeps, so a time-out set before a sleep
// fires on waking instead of stretching by the time spent asleep.
class Clock {
public:
    virtual ~Clock() = default;

    virtual Instant now() const = 0;
    virtual Duration uptime() const = 0;

    // Waits `duration` on the uptime clock. Returns false as soon as `stop` is requested.
    virtual bool sleepFor(Duration duration, std::stop_token stop = {}) = 0;
    bool sleepUntil(const Deadline& deadline, std::stop_token stop = {});
};

// A point on a clock's uptime line after which work should give up.
class Deadline {
public:
    static Deadline after(const Clock& clock, Duration duration) { return Deadline(clock.uptime() + duration); }
    static Deadline never() { return Deadline(Duration::max()); }

    Duration uptimeAt() const { return at_; }
    bool isNever() const { return at_ == Duration::max(); }
    bool hasPassed(const Clock& clock) const { return !isNever() && clock.uptime() >= at_; }
    Duration remaining(const Clock& clock) const {
        if (isNever()) return Duration::max();
        const auto left = at_ - clock.uptime();
        return left > Duration::zero() ? left : Duration::zero();
    }
    Deadline earlier(const Deadline& other) const { return other.at_ < at_ ? other : *this; }

    auto operator<=>(const Deadline&) const = default;

private:
    explicit Deadline(Duration at) : at_(at) {}
    Duration at_;
};

inline bool Clock::sleepUntil(const Deadline& deadline, std::stop_token stop) {
    return sleepFor(deadline.remaining(*this), std::move(stop));
}

} // namespace lumivane
