#include "core/concurrency/FakeClock.h"

namespace lumivane {

FakeClock::FakeClock(Instant start) : now_(start) {}

Instant FakeClock::now() const {
    std::lock_guard lock(mutex_);
    return now_;
}

Duration FakeClock::uptime() const {
    std::lock_guard lock(mutex_);
    return uptime_;
}

bool FakeClock::sleepFor(Duration duration, std::stop_token stop) {
    std::unique_lock lock(mutex_);
    const Duration end = duration >= Duration::max() - uptime_ ? Duration::max() : uptime_ + duration;
    ++sleepers_;
    changed_.notify_all();
    const bool reached = changed_.wait(lock, stop, [&] { return uptime_ >= end; });
    --sleepers_;
    changed_.notify_all();
    return reached;
}

void FakeClock::advance(Duration by) {
    {
        std::lock_guard lock(mutex_);
        uptime_ += by;
        now_ = now_ + std::chrono::duration<double>(by).count();
    }
    changed_.notify_all();
}

void FakeClock::setNow(Instant instant) {
    std::lock_guard lock(mutex_);
    now_ = instant;
}

int FakeClock::sleepers() const {
    std::lock_guard lock(mutex_);
    return sleepers_;
}

} // namespace lumivane
