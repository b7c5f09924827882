#pragma once

#include "core/Localization/Localization.h"
#include "core/concurrency/Cancellation.h"

#include <cmath>
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <thread>
#include <variant>

namespace lumivane {

// A speech step that did not finish in time. The recording itself is never at risk.
class SpeechDeadlineError : public std::runtime_error {
public:
    enum class Case { exceeded };

    explicit SpeechDeadlineError(std::string stage)
        : std::runtime_error(description(stage)), stage_(std::move(stage)) {}

    Case errorCase() const { return Case::exceeded; }
    const std::string& stage() const { return stage_; }
    static std::string description(const std::string& stage) {
        auto text = L("Local speech transcription timed out during %s. The recording is safe; try again.");
        if (const auto at = text.find("%s"); at != std::string::npos) text.replace(at, 2, stage);
        return text;
    }

    friend bool operator==(const SpeechDeadlineError& a, const SpeechDeadlineError& b) { return a.stage_ == b.stage_; }

private:
    std::string stage_;
};

// The clock the awake deadline counts on. `now` is in seconds; `sleep` waits that many seconds and
// throws CancellationError as soon as the token is stopped.
struct SpeechDeadlineTicker {
    std::function<double()> now;
    std::function<void(double seconds, std::stop_token stop)> sleep;

    // Uptime that stands still while the computer is suspended; sleeps on the clock that does not.
    static SpeechDeadlineTicker live();
};

// One outcome shared by the waiting caller, the worker, the timer and the caller's stop callback;
// the first to resolve wins and later outcomes are dropped.
template <typename T>
class DeadlineGate {
public:
    using Outcome = std::variant<T, std::exception_ptr>;

    // Blocks the caller until an outcome is decided.
    Outcome wait() {
        std::unique_lock lock(mutex_);
        resolved_.wait(lock, [&] { return resolution_.has_value(); });
        return *resolution_;
    }

    bool resolve(Outcome outcome) {
        std::shared_ptr<std::stop_source> timer;
        {
            std::lock_guard lock(mutex_);
            if (resolution_) return false;
            resolution_.emplace(std::move(outcome));
            timer = std::move(timer_);
        }
        resolved_.notify_all();
        if (timer) timer->request_stop();
        return true;
    }

    void setWorker(std::shared_ptr<std::stop_source> worker) { store(worker_, std::move(worker)); }
    void setTimer(std::shared_ptr<std::stop_source> timer) { store(timer_, std::move(timer)); }

    void cancelWorker() {
        std::shared_ptr<std::stop_source> worker;
        {
            std::lock_guard lock(mutex_);
            worker = worker_;
        }
        if (worker) worker->request_stop();
    }

private:
    void store(std::shared_ptr<std::stop_source>& slot, std::shared_ptr<std::stop_source> task) {
        bool cancelNow = false;
        {
            std::lock_guard lock(mutex_);
            slot = task;
            cancelNow = resolution_.has_value();
        }
        if (cancelNow) task->request_stop();
    }

    std::mutex mutex_;
    std::condition_variable resolved_;
    std::optional<Outcome> resolution_;
    std::shared_ptr<std::stop_source> worker_;
    std::shared_ptr<std::stop_source> timer_;
};

// Runs a speech step that may stall under a deadline. The caller gets exactly one outcome: the step's
// result or error, SpeechDeadlineError when time runs out first, or CancellationError when `caller` is
// stopped first. The losing step is asked to stop and its late result is thrown away; a step that
// ignores the request keeps running on its own thread, but nobody waits for it.
namespace SpeechDeadline {

namespace detail {

void sleepWholeNanoseconds(double seconds, std::stop_token stop);

template <typename T, typename Timer>
T runWithTimer(std::function<T(std::stop_token)> operation, std::stop_token caller, Timer timer) {
    auto gate = std::make_shared<DeadlineGate<T>>();
    std::stop_callback onCallerStop(caller, [gate] {
        gate->resolve(std::make_exception_ptr(CancellationError()));
        gate->cancelWorker();
    });

    auto workerStop = std::make_shared<std::stop_source>();
    std::thread([gate, operation = std::move(operation), token = workerStop->get_token()]() mutable {
        try {
            gate->resolve(operation(token));
        } catch (...) {
            gate->resolve(std::current_exception());
        }
    }).detach();
    gate->setWorker(workerStop);

    auto timerStop = std::make_shared<std::stop_source>();
    std::thread([gate, timer = std::move(timer), token = timerStop->get_token()]() mutable {
        if (!timer(token)) return;
        if (gate->resolve(std::make_exception_ptr(SpeechDeadlineError(timer.stage)))) gate->cancelWorker();
    }).detach();
    gate->setTimer(timerStop);

    auto outcome = gate->wait();
    if (auto* error = std::get_if<std::exception_ptr>(&outcome)) std::rethrow_exception(*error);
    return std::move(std::get<T>(outcome));
}

struct SingleSleep {
    double seconds;
    std::string stage;
    // True when the whole time passed.
    bool operator()(std::stop_token stop) const {
        sleepWholeNanoseconds(seconds, stop);
        return !stop.stop_requested();
    }
};

struct AwakeTicks {
    double seconds;
    double tick;
    SpeechDeadlineTicker ticker;
    std::string stage;
    bool operator()(std::stop_token stop) const {
        const double start = ticker.now();
        if (!(seconds > 0)) return true;
        double elapsed = 0;
        double last = start;
        while (true) {
            try {
                ticker.sleep(tick, stop);
            } catch (...) {
                return false;
            }
            if (stop.stop_requested()) return false;
            const double reading = ticker.now();
            const double gap = reading - last;
            double step = 0;
            if (gap >= 0 && gap <= 3 * tick) step = gap;
            else if (gap > 3 * tick) step = tick;
            elapsed += step;
            if (elapsed >= seconds) return true;
            last = reading;
        }
    }
};

[[noreturn]] void preconditionFailed(const char* what);

} // namespace detail

// One sleep for the whole time; negative or NaN seconds count as 0.
template <typename T>
T run(double seconds, std::string stage, std::function<T(std::stop_token)> operation, std::stop_token caller = {}) {
    return detail::runWithTimer<T>(std::move(operation), std::move(caller),
                                   detail::SingleSleep{seconds, std::move(stage)});
}

// Counts time in ticks on the ticker's clock, each tick weighing at most `tick` seconds, so a suspended
// computer or a stalled process does not use up the budget. `seconds` must be finite and not negative,
// `tick` finite and positive.
template <typename T>
T runAwake(double seconds, std::string stage, double tick, SpeechDeadlineTicker ticker,
           std::function<T(std::stop_token)> operation, std::stop_token caller = {}) {
    if (!std::isfinite(seconds) || seconds < 0) detail::preconditionFailed("seconds must be finite and not negative");
    if (!std::isfinite(tick) || !(tick > 0)) detail::preconditionFailed("tick must be finite and positive");
    return detail::runWithTimer<T>(std::move(operation), std::move(caller),
                                   detail::AwakeTicks{seconds, tick, std::move(ticker), std::move(stage)});
}

} // namespace SpeechDeadline
} // namespace lumivane
