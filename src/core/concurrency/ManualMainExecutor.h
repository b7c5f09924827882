#pragma once

#include "core/concurrency/Executor.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace lumivane {

// A main executor driven by hand: work posted from any thread waits until the owning thread calls
// runPending() or runUntil(). Tests use it where the application uses the Qt main thread.
class ManualMainExecutor final : public MainExecutor {
public:
    ManualMainExecutor();

    void post(Work work) override;
    bool isCurrent() const override;

    // Runs everything queued now, including work queued by that work. Returns how many items ran.
    std::size_t runPending();

    // Runs posted work as it arrives until `done` holds or `timeout` passes; returns whether `done` held.
    bool runUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout);

private:
    std::thread::id owner_;
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::deque<Work> queue_;
};

} // namespace lumivane
