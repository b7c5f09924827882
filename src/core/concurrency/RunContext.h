#pragma once

#include "core/concurrency/Cancellation.h"
#include "core/concurrency/Clock.h"

#include <map>
#include <memory>
#include <stop_token>
#include <typeindex>

namespace lumivane {

// What a unit of work carries down its call chain: its stop token, its clock, its deadline and any
// values the caller scopes to this run (a progress sink, a diagnostics tag). Passed explicitly, by
// const reference; derive a narrower context with withDeadline() or with<T>().
class RunContext {
public:
    explicit RunContext(Clock& clock, std::stop_token stop = {}, Deadline deadline = Deadline::never())
        : clock_(&clock), stop_(std::move(stop)), deadline_(deadline) {}

    Clock& clock() const { return *clock_; }
    const std::stop_token& stopToken() const { return stop_; }
    const Deadline& deadline() const { return deadline_; }

    bool isCancelled() const { return stop_.stop_requested(); }
    void throwIfCancelled() const { lumivane::throwIfCancelled(stop_); }
    bool deadlineHasPassed() const { return deadline_.hasPassed(*clock_); }

    // Sleeps on the context's clock until `duration` passes, the deadline comes or the run is stopped.
    // Returns true only when the whole duration passed.
    bool sleepFor(Duration duration) const {
        const auto remaining = deadline_.remaining(*clock_);
        if (remaining < duration) {
            clock_->sleepFor(remaining, stop_);
            return false;
        }
        return clock_->sleepFor(duration, stop_);
    }

    // The same run with a deadline no later than `deadline`.
    RunContext withDeadline(const Deadline& deadline) const {
        RunContext copy = *this;
        copy.deadline_ = deadline_.earlier(deadline);
        return copy;
    }

    // The same run with another stop token (for instance a LinkedStopSource's token).
    RunContext withStopToken(std::stop_token stop) const {
        RunContext copy = *this;
        copy.stop_ = std::move(stop);
        return copy;
    }

    // The same run with `value` visible to everything below it, replacing an outer value of type T.
    template <typename T>
    RunContext with(T value) const {
        RunContext copy = *this;
        auto values = values_ ? std::make_shared<Values>(*values_) : std::make_shared<Values>();
        (*values)[std::type_index(typeid(T))] = std::make_shared<const T>(std::move(value));
        copy.values_ = std::move(values);
        return copy;
    }

    // The innermost value of type T, or null when no caller set one.
    template <typename T>
    const T* get() const {
        if (!values_) return nullptr;
        const auto found = values_->find(std::type_index(typeid(T)));
        return found == values_->end() ? nullptr : static_cast<const T*>(found->second.get());
    }

private:
    using Values = std::map<std::type_index, std::shared_ptr<const void>>;

    Clock* clock_;
    std::stop_token stop_;
    Deadline deadline_;
    std::shared_ptr<const Values> values_;
};

} // namespace lumivane
