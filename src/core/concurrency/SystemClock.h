#pragma once

#include "core/concurrency/Clock.h"

namespace lumivane {

// The real clocks: CLOCK_REALTIME for wall time, CLOCK_BOOTTIME for uptime and sleeps.
class SystemClock final : public Clock {
public:
    static SystemClock& shared();

    Instant now() const override;
    Duration uptime() const override;
    bool sleepFor(Duration duration, std::stop_token stop = {}) override;
};

} // namespace lumivane
