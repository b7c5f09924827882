#include "core/concurrency/ManualMainExecutor.h"

namespace lumivane {

ManualMainExecutor::ManualMainExecutor() : owner_(std::this_thread::get_id()) {}

void ManualMainExecutor::post(Work work) {
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(work));
    }
    arrived_.notify_all();
}

bool ManualMainExecutor::isCurrent() const { return std::this_thread::get_id() == owner_; }

std::size_t ManualMainExecutor::runPending() {
    std::size_t count = 0;
    for (;;) {
        Work work;
        {
            std::lock_guard lock(mutex_);
            if (queue_.empty()) return count;
            work = std::move(queue_.front());
            queue_.pop_front();
        }
        work();
        ++count;
    }
}

bool ManualMainExecutor::runUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    const auto limit = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        runPending();
        if (done()) return true;
        std::unique_lock lock(mutex_);
        if (!arrived_.wait_until(lock, limit, [this] { return !queue_.empty(); })) {
            lock.unlock();
            runPending();
            return done();
        }
    }
}

} // namespace lumivane
