#pragma once

#include "core/concurrency/Clock.h"

#include <condition_variable>
#include <mutex>

namespace lumivane {

// A clock that moves only when told. Sleepers on other threads wake when advance() carries the
// uptime past their end, or when they are stopped.
class FakeClock final : public Clock {
public:
    explicit FakeClock(Instant start = Instant::fromSecondsSince1970(1'767'225'600)); // 2026-01-01T00:00:00Z

    Instant now() const override;
    Duration uptime() const override;
    bool sleepFor(Duration duration, std::stop_token stop = {}) override;

    // Moves wall time and uptime forward together.
    void advance(Duration by);
    // Moves wall time alone, as a user changing the system time does.
    void setNow(Instant instant);
    // How many threads are inside sleepFor right now; lets a test wait until a sleeper is parked.
    int sleepers() const;

private:
    mutable std::mutex mutex_;
    std::condition_variable_any changed_;
    Instant now_;
    Duration uptime_{std::chrono::hours(1)};
    int sleepers_ = 0;
};

} // namespace lumivane
