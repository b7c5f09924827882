#pragma once

#include "core/concurrency/Clock.h"
#include "core/concurrency/Executor.h"

#include <functional>
#include <memory>
#include <thread>

namespace lumivane {

// Work that runs on the main executor once a delay has passed on the clock's uptime line, unless it is
// cancelled first. Made, cancelled and destroyed on the main thread; a cancelled task never runs, even
// when its wake-up was already queued.
class DelayedMainTask {
public:
    DelayedMainTask(Clock& clock, MainExecutor& main, Duration delay, std::function<void()> work);
    ~DelayedMainTask();
    DelayedMainTask(const DelayedMainTask&) = delete;
    DelayedMainTask& operator=(const DelayedMainTask&) = delete;

    void cancel();

private:
    struct State;
    std::shared_ptr<State> state_;
    std::jthread sleeper_;
};

} // namespace lumivane
