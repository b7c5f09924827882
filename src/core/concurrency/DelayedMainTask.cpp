#include "core/concurrency/DelayedMainTask.h"

#include <atomic>

namespace lumivane {

struct DelayedMainTask::State {
    std::atomic<bool> cancelled{false};
    std::function<void()> work;
};

DelayedMainTask::DelayedMainTask(Clock& clock, MainExecutor& main, Duration delay, std::function<void()> work)
    : state_(std::make_shared<State>())
{
    state_->work = std::move(work);
    // The deadline is taken now, so a sleeper thread that starts late still wakes on time.
    const auto deadline = Deadline::after(clock, delay);
    sleeper_ = std::jthread([state = state_, &clock, &main, deadline](std::stop_token stop) {
        if (!clock.sleepUntil(deadline, stop) || state->cancelled) {
            return;
        }
        main.post([state] {
            if (!state->cancelled) {
                auto work = std::move(state->work);
                state->cancelled = true;
                work();
            }
        });
    });
}

DelayedMainTask::~DelayedMainTask()
{
    cancel();
}

void DelayedMainTask::cancel()
{
    state_->cancelled = true;
    sleeper_.request_stop();
    if (sleeper_.joinable() && sleeper_.get_id() != std::this_thread::get_id()) {
        sleeper_.join();
    }
}

} // namespace lumivane
